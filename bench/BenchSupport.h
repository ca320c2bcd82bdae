#pragma once

// What the window benchmarks share: prompts that answer for a person, and
// running the event loop until something has happened.

#include "mainwindow/UserPrompts.h"

#include <QStringList>

#include <functional>

namespace orlin::bench {

// Says Yes to every question, opens nothing and keeps what was shown, so a
// failed run is reported instead of waiting for a person.
struct BenchPrompts : UserPrompts {
    QStringList errors, informations;
    bool askYesNo(QWidget *, const QString &) override { return true; }
    void showError(QWidget *, const QString &text) override { errors << text; }
    void showInformation(QWidget *, const QString &text) override { informations << text; }
    QString chooseFolder(QWidget *, const QString &, const QString &) override { return {}; }
    void openDocument(const QString &) override {}
};

// A line on standard output, flushed at once.
void say(const QString &line);
// A line "program: why" on standard error; returns the exit status 1.
int fail(const char *program, const QString &why);

// Lets the event loop run until done() holds or timeoutMs has passed; a
// timer wakes the loop every pollMs so that done() is asked even when
// nothing happens. Returns done().
bool runUntil(const std::function<bool()> &done, int timeoutMs, int pollMs = 2);
// Lets the event loop run for ms (the window finishes showing and painting).
void settle(int ms);

}  // namespace orlin::bench
