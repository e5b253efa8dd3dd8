// Type-to-select: finds the row of an outline whose value contains what the user has typed,
// collecting keys typed within half a second of each other.
#pragma once

#include <QString>

class QTreeView;
class QTableView;
class QAbstractItemModel;

class NorvTypeToSelectCharacterSet {
public:
    static NorvTypeToSelectCharacterSet& sharedTypeToSelectCharacterSet();
    // Letters, marks, numbers, punctuation and white space.
    bool contains(QChar c) const;
};

class NorvTypeToSelect {
public:
    NorvTypeToSelect() = default;
    void setMaxKeydownInterval(double seconds) { m_ttsMaxKeydownInterval = seconds; }
    QString collectedCharacters() const { return m_ttsCharacters; }

    // The first visible row (top to bottom) whose value in the outline column contains the collected
    // characters, ignoring case; -1 when none, or when the typed text starts outside the character set.
    int matchingOutlineRowByKeySelection(const QString& characters, double eventTime, QTreeView* outlineView,
                                         QAbstractItemModel* dataSource, int outlineColumn = 0);
    int matchingTableRowByKeySelection(const QString&, double, QTableView*, QAbstractItemModel*) { return -1; }

private:
    QString m_ttsCharacters;
    double m_ttsLastEventTime = 0;
    double m_ttsMaxKeydownInterval = 0.5;
};
