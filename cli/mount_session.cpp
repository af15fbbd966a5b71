/*
 * Mounts a tree through libfuse and runs its request loop until the session ends. ServeMount
 * parses the arguments, makes and mounts the file system, sends it to the background if asked,
 * installs signal handlers and then loops on one thread or several. The libfuse resources sit in
 * owners whose destructors free them, so an early return releases them in reverse order.
 */
#include "cli/mount_session.h"

#include "cli/mount_operations.h"

#include <fuse_lowlevel.h>

#include <cstdlib>
#include <limits>
#include <memory>

namespace {

// What fuse_parse_cmdline leaves in an option the command line does not give.
constexpr unsigned FUSE_OPTION_UNSET = std::numeric_limits<unsigned>::max();

struct ArgumentsFree {
    void operator()(fuse_args* arguments) const { fuse_opt_free_args(arguments); }
};

struct LoopConfigDestroy {
    void operator()(fuse_loop_config* config) const { fuse_loop_cfg_destroy(config); }
};

struct FuseDestroy {
    void operator()(fuse* mount) const { fuse_destroy(mount); }
};

// The mount, made and then unmounted whichever way the session leaves.
class MountedSession {
public:
    // Takes ownership of made, which may be null; null or a failed fuse_mount leaves mounted
    // false.
    MountedSession(fuse* made, const char* mountPoint) : made(made)
    {
        mounted = made != nullptr && fuse_mount(made, mountPoint) == 0;
    }
    ~MountedSession()
    {
        // Runs before the member made destroys the handle, which fuse_unmount still needs.
        if (mounted)
            fuse_unmount(made.get());
    }
    MountedSession(const MountedSession&) = delete;
    MountedSession& operator=(const MountedSession&) = delete;

    bool Mounted() const { return mounted; }
    fuse* Fuse() const { return made.get(); }

private:
    std::unique_ptr<fuse, FuseDestroy> made;
    bool mounted = false;
};

} // namespace

SessionEnd ServeMount(const std::vector<std::string>& arguments, MountTree& tree)
{
    // A copy, since libfuse takes writable char pointers; argv points into these strings, so words
    // must not change once it is filled.
    std::vector<std::string> words = arguments;
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    fuse_args parsedArguments = FUSE_ARGS_INIT(static_cast<int>(argv.size()), argv.data());
    std::unique_ptr<fuse_args, ArgumentsFree> freed(&parsedArguments);
    fuse_cmdline_opts options{};
    if (fuse_parse_cmdline(&parsedArguments, &options) != 0)
        return SessionEnd::BadOptions;
    std::unique_ptr<char, decltype(&std::free)> mountPoint(options.mountpoint, &std::free);
    if (mountPoint == nullptr)
        return SessionEnd::BadOptions;
    const fuse_operations& operations = MountOperations();
    MountedSession session(fuse_new(&parsedArguments, &operations, sizeof operations, &tree), mountPoint.get());
    // Daemonizing after the mount lets the calling process still report a failed one; it must also
    // precede the loop, as a fork keeps only the calling thread.
    if (!session.Mounted() || fuse_daemonize(options.foreground) != 0)
        return SessionEnd::Failed;
    fuse_session* channel = fuse_get_session(session.Fuse());
    if (fuse_set_signal_handlers(channel) != 0)
        return SessionEnd::Failed;
    int end = 0;
    if (options.singlethread) {
        end = fuse_loop(session.Fuse());
    } else {
        std::unique_ptr<fuse_loop_config, LoopConfigDestroy> loop(fuse_loop_cfg_create());
        fuse_loop_cfg_set_clone_fd(loop.get(), static_cast<unsigned>(options.clone_fd));
        if (options.max_idle_threads != FUSE_OPTION_UNSET)
            fuse_loop_cfg_set_idle_threads(loop.get(), options.max_idle_threads);
        fuse_loop_cfg_set_max_threads(loop.get(), options.max_threads);
        end = fuse_loop_mt(session.Fuse(), loop.get());
    }
    // The handlers refer to the session, so they go before it is destroyed.
    fuse_remove_signal_handlers(channel);
    // The loop ends with 0 when unmounted and with the number of a signal it was asked to stop by.
    return end >= 0 ? SessionEnd::Unmounted : SessionEnd::Failed;
}
