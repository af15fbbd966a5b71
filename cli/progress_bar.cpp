/*
 * Draws a progress line by rewriting it in place after a carriage return. Begin sets the title and
 * count, Step advances and redraws, and End moves to a new line. A disabled bar or a count of 0
 * draws nothing, though Note still prints.
 */
#include "cli/progress_bar.h"

#include "cli/interrupt.h"
#include "cli/shown_name.h"

#include <algorithm>
#include <ostream>

namespace {

constexpr uint32_t BAR_WIDTH = 30;
constexpr size_t NAME_WIDTH = 40;

} // namespace

ProgressBar::ProgressBar(std::ostream& err, bool enabled) : err(err), enabled(enabled) {}

void ProgressBar::Begin(const std::string& name, uint32_t count)
{
    title = name;
    total = count;
    done = 0;
}

void ProgressBar::Step(const std::string& name)
{
    ++done;
    current = ShownName(name);
    Draw(current);
}

void ProgressBar::Draw(const std::string& name)
{
    if (!enabled || total == 0)
        return;
    // 5 of 20 fills 7 of 30 cells. done must not exceed total, as the unsigned padding is
    // BAR_WIDTH - filled.
    uint32_t filled = static_cast<uint32_t>(static_cast<uint64_t>(done) * BAR_WIDTH / total);
    // A 50-character name becomes "..." and its last 37; shorter ones are padded to wipe what a
    // longer one left.
    std::string shown = name.size() > NAME_WIDTH ? "..." + name.substr(name.size() - NAME_WIDTH + 3) : name;
    err << "\r" << title << " [" << std::string(filled, '#') << std::string(BAR_WIDTH - filled, ' ') << "] " << done
        << "/" << total << " " << shown << std::string(NAME_WIDTH - shown.size(), ' ') << std::flush;
}

void ProgressBar::Note(const std::string& name, const std::string& text)
{
    if (enabled && total != 0)
        err << "\r" << std::string(title.size() + BAR_WIDTH + NAME_WIDTH + 24, ' ') << "\r";
    // ShownName would escape a backslash, so separators become slashes first.
    std::string path = name;
    std::replace(path.begin(), path.end(), '\\', '/');
    err << "vaultpeek-cli: " << ShownName(path) << ": " << ShownName(text) << "\n";
    Draw(current);
}

void ProgressBar::End()
{
    if (enabled && total != 0)
        err << "\n";
}

bool ProgressBar::Cancelled() const
{
    return Interrupted();
}
