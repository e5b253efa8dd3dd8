// The views that show progress or fill levels:
// - ProgressIndicatorCell and ProgressTableColumn: the assets bin's status column, a short title
//   and a small bar per asset that must be parsed or encoded (kept per asset by the column).
// - MeterView and DiscMeterToolbarItemView: the document toolbar's disc meter, filled in proportion
//   to the project's estimated size on its disc, with a label of the used or free space.
// Main thread only.
//
//   DiscMeterToolbarItemView meter;
//   meter.setDocument(document);   // follows the disc's size and media from now on
#pragma once

#include "DataObjects/DVDObjectID.h"
#include "Runtime/NotificationCenter.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class DVDAsset;
class QLabel;
class QPainter;
class QProgressBar;
class QToolBar;
class VEZIProject;
class VEZIProjectDocument;

// Bytes a disc of the media code holds (0 1.46e9 ... 4 4.7e9 ... 9 3e10); 0 for other codes.
double discCapacityBytes(uint32_t mediaCode);

class ProgressIndicatorCell {
public:
    explicit ProgressIndicatorCell(const QString& title = QString());
    ~ProgressIndicatorCell();
    ProgressIndicatorCell(const ProgressIndicatorCell& other); // a new bar with the same frame and value
    ProgressIndicatorCell& operator=(const ProgressIndicatorCell&) = delete;

    QString title() const { return m_CellTitle; }
    void setCellObject(DVDOID object) { m_CellObject = object; }
    DVDOID getCellObject() const { return m_CellObject; }
    QProgressBar* getProgressbar() const { return m_ProgressBar; }
    // A fresh determinate bar at 0 of 0 to 100.
    void resetProgressbar();
    // Moves the bar into the view (none: the bar is removed and freed).
    void setProgressBarControlView(QWidget* view);

    void setMinValue(double v);
    double minValue() const;
    void setMaxValue(double v);
    double maxValue() const;
    void setDoubleValue(double v);
    double doubleValue() const { return m_value; }
    void setIntValue(int v) { setDoubleValue(v); }
    void setFloatValue(float v) { setDoubleValue(v); }
    void setStringValue(const QString& s) { setDoubleValue(s.toDouble()); }
    int intValue() const { return int(m_value); }
    float floatValue() const { return float(m_value); }
    QVariant objectValue() const { return QVariant(float(m_value)); }
    // "" at the maximum, else the number's text.
    QString stringValue() const;
    // Numbers and number texts set the value; an image becomes the cell's image; anything else
    // (or nothing) changes nothing.
    void setObjectValue(const QVariant& value);
    // The status image drawn when the cell does not show progress.
    void setImage(const QImage& image) { m_image = image; }
    const QImage& image() const { return m_image; }

    // Whether the asset's cell shows its progress form (title and bar) rather than its status
    // image, given the encoding-mode preference and whether background encoding is allowed for
    // it. An asset being encoded also gives the percent the bar shows.
    static bool showsProgressForm(DVDAsset& asset, int encodingMode, bool backEncodingAllowed,
                                  std::optional<double>* encodingPercent = nullptr);
    // Draws the cell for its object at frame in view: the title then the bar (moved into view and
    // shown) in progress form, else the bar is removed and the status image drawn.
    void drawInteriorWithFrame(QPainter& painter, const QRect& frame, QWidget* view, VEZIProject& project);

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool on) { m_enabled = on; }
    int state() const { return m_state; }
    void setState(int state) { m_state = state; }

private:
    void _removeProgressBar();

    QString m_CellTitle;
    DVDOID m_CellObject = 0;
    QPointer<QProgressBar> m_ProgressBar;
    double m_min = 0, m_max = 100, m_value = 0;
    bool m_enabled = true;
    int m_state = 0;
    QImage m_image;
};

class ProgressTableColumn {
public:
    explicit ProgressTableColumn(const QString& identifier);
    ~ProgressTableColumn();

    QString identifier() const { return m_identifier; }
    // How the column finds the object shown in a row of its table.
    void setItemAtRow(std::function<DVDOID(int row)> itemAtRow) { m_itemAtRow = std::move(itemAtRow); }
    // Row -1 is the column's own cell; any other row the cell for the table's item in that row.
    ProgressIndicatorCell* dataCellForRow(VEZIProject& project, int row);
    // The cell of an asset that must be parsed or encoded, kept for the asset; a new unkept cell
    // for anything else. None for an id that names no object.
    ProgressIndicatorCell* dataCellForObject(VEZIProject& project, DVDOID oid);
    // An asset or asset folder left its folder: the cells of it and everything inside go.
    void _removeProgressCellRec(DVDOID oid);
    bool hasCellFor(DVDOID oid) const { return m_ObjectMap.contains(oid); }

private:
    QString m_identifier;
    QHash<DVDOID, std::shared_ptr<ProgressIndicatorCell>> m_ObjectMap;
    std::shared_ptr<ProgressIndicatorCell> m_unkept;
    ProgressIndicatorCell m_dataCell;
    std::function<DVDOID(int row)> m_itemAtRow;
    VEZIProject* m_Project = nullptr;
    Platform::ObserverGroup m_observers{this};
};

class MeterView : public QWidget {
public:
    explicit MeterView(QWidget* parent = nullptr);
    void setMinValue(double v) { _minValue = v; }
    void setMaxValue(double v) { _maxValue = v; }
    void setDoubleValue(double v);
    double minValue() const { return _minValue; }
    double maxValue() const { return _maxValue; }
    double doubleValue() const { return _value; }
    // The filled width inside the frame of a meter `width` wide (0 when the range is empty).
    double fillWidth(double width) const;
    static QSize minSize() { return QSize(64, 12); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double _minValue = 0, _maxValue = 0, _value = 0;
};

class DiscMeterToolbarItemView : public QWidget {
public:
    explicit DiscMeterToolbarItemView(QWidget* parent = nullptr);
    ~DiscMeterToolbarItemView() override;

    void setDocument(VEZIProjectDocument* document);
    // The toolbar and the identifier (object name) of the item whose text is the label.
    void setToolbar(QToolBar* toolbar, const QString& itemIdentifier);
    void setShowsUsed(bool used);
    bool isShowingUsed() const { return _isShowingUsed; }
    MeterView* meterView() const { return _meterView; }
    // "?" without a capacity; else the used (or free) bytes as a size text. A toolbar's item shows
    // its view in place of its label, so the view writes the label under its bar itself.
    QString label() const { return m_label; }
    QLabel* labelField() const { return m_labelField; }

    void _setMeterValues();
    void _discChanged();
    void _expensivelyUpdateLabel();
    double _discCapacityBytes() const;
    double _discUsedBytes() const;

private:
    void scheduleLabelUpdate();
    void stopObserving();

    VEZIProjectDocument* _document = nullptr;
    QPointer<QToolBar> _toolbar;
    QString _itemIdentifier;
    MeterView* _meterView;
    QLabel* m_labelField;
    bool _isShowingUsed = true;
    bool m_labelScheduled = false;
    QString m_label;
    Platform::ObserverGroup m_observers{this};
};
