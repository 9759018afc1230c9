/*
 * Plays one application activation under the given parameters and judges it by the boxes the
 * recorder collected meanwhile.
 */
#include "FirstActivation.h"

#include "RecordingDialogs.h"
#include "platform/Application.h"

#include <optional>

bool runFirstActivation(RecordingDialogs &dialogs, const QStringList &parameters)
{
    Application::setParameters(parameters);
    emit Application::instance()->activated();
    Application::setParameters(std::nullopt);
    const QList<RecordingDialogs::Box> &boxes = dialogs.boxes();
    // Decided before clear(), because boxes refers to the recorder's own list.
    const bool reachedLogon = boxes.size() == 1 && boxes.first().kind == RecordingDialogs::Kind::Logon;
    dialogs.clear();
    return reachedLogon;
}
