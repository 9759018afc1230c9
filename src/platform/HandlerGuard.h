#pragma once

#include "Application.h"

#include <exception>
#include <stdexcept>

// Runs a handler that Qt calls; an exception that escapes it ends the handler and shows the
// default error box, and the program goes on.
template <typename Handler>
void guarded(Handler &&handler)
{
    try {
        handler();
    } catch (const std::exception &error) {
        Application::showException(error);
    } catch (...) {
        Application::showException(std::runtime_error("Unknown error"));
    }
}
