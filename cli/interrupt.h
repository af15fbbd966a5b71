#pragma once

// The shell's status for a run stopped by Ctrl+C or a termination request.
constexpr int EXIT_INTERRUPTED = 130;

// While one is alive, SIGINT and SIGTERM stop the running command as a Cancel does: they
// are noted, and the command sees them between the pieces of its work.
class InterruptAsCancel {
public:
    InterruptAsCancel();
    ~InterruptAsCancel();
    InterruptAsCancel(const InterruptAsCancel&) = delete;
    InterruptAsCancel& operator=(const InterruptAsCancel&) = delete;
};

// Whether SIGINT or SIGTERM came while an InterruptAsCancel was alive; any thread may ask.
bool Interrupted();
