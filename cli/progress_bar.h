#pragma once

#include "vfs/clipboard.h"

#include <iosfwd>

// A one-line bar on a terminal; nothing when standard error is not one.
class ProgressBar : public CopyProgress {
public:
    ProgressBar(std::ostream& err, bool enabled);
    void Begin(const std::string& title, uint32_t total) override;
    void Step(const std::string& name) override;
    void End() override;
    // "vaultpeek-cli: NAME: TEXT" on its own line, the bar drawn again after it.
    void Note(const std::string& name, const std::string& text) override;
    // Whether SIGINT or SIGTERM came while an InterruptAsCancel is alive.
    bool Cancelled() const override;

private:
    void Draw(const std::string& name);

    std::ostream& err;
    bool enabled;
    std::string title;
    uint32_t total = 0;
    uint32_t done = 0;
    std::string current;
};
