#pragma once

#include "tests/support/temp_folder.h"

#include <QProcess>

#include <string>

// A PulseAudio server of the test's own whose one output is a null sink: what the program
// plays there takes its real time, and nobody hears it. From its start to its end PULSE_SERVER
// names it, so that Qt Multimedia, first met after it started, finds that output. Qt
// Multimedia meets its server once in a process: ctest runs every test in a process of its own.
class SilentAudioServer {
public:
    SilentAudioServer();
    ~SilentAudioServer();
    SilentAudioServer(const SilentAudioServer&) = delete;
    SilentAudioServer& operator=(const SilentAudioServer&) = delete;

    bool Running() const { return failure.empty(); }
    // Why it does not run.
    const std::string& Failure() const { return failure; }

private:
    TempFolder folder;
    QProcess server;
    std::string failure;
    std::string previous; // PULSE_SERVER before it
};
