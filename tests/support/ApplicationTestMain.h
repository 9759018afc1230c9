#pragma once

#include "platform/Application.h"

#include <QTest>

// Like QTEST_MAIN, but with the program's own application object, which the code under test relies on.
#define KIV_APPLICATION_TEST_MAIN(TestObject)                                                                          \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        Application app(argc, argv);                                                                                   \
        TestObject test;                                                                                               \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
