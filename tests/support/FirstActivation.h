#pragma once

#include <QStringList>

class RecordingDialogs;

// The program's first activation, which runs the main window's start-up, with these command-line parameters.
// No settings file lies beside a test, so the start-up ends in an empty logon dialog, which the recorder
// cancels. True when the start-up got as far as that dialog and showed nothing else; the recorder is cleared
// of it either way.
bool runFirstActivation(RecordingDialogs &dialogs, const QStringList &parameters);
