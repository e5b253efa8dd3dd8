// One process-wide observer told after every action that NorvSendAction delivered (a debugging
// aid reports notification statistics per user action through it).
#pragma once

#include <QString>
#include <functional>

using NorvActionObserver = std::function<void(const QString& action)>;
// An empty function removes the observer; the previous one is answered.
NorvActionObserver NorvSetActionObserver(NorvActionObserver observer);
