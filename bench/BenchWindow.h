#pragma once

#include "RecordingDialogs.h"
#include "encoder/IKIVEncoder.h"

#include <QString>
#include <memory>

class TForm_Main;
class TestDatabase;

// The main window on an encoder after its start-up, its data module logged on to a database, every box it
// opens recorded instead of shown, and an issue entered on the issue tab: 5 tokens from today for three days
// to "Ana Novak". One at a time: it owns the global data module.
class BenchWindow
{
public:
    BenchWindow(TestDatabase &database, std::unique_ptr<IKIVEncoder> encoder);
    ~BenchWindow();
    BenchWindow(const BenchWindow &) = delete;
    BenchWindow &operator=(const BenchWindow &) = delete;

    TForm_Main &window() { return *m_window; }
    RecordingDialogs &dialogs() { return m_dialogs; }
    // Empty when the start-up ran and every box since was a confirmation of an issue, else what went wrong.
    QString unexpectedBoxes() const;

private:
    RecordingDialogs m_dialogs;
    std::unique_ptr<TForm_Main> m_window;
    bool m_startedUp = false;
};
