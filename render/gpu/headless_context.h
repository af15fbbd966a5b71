#pragma once

namespace gpu {

// An OpenGL 3.3 core context without a window or surface, from EGL's surfaceless platform
// (Mesa's llvmpipe serves it without any display server). The command line and the tests
// draw in it.
class HeadlessContext {
public:
    HeadlessContext() = default;
    HeadlessContext(const HeadlessContext&) = delete;
    HeadlessContext& operator=(const HeadlessContext&) = delete;
    ~HeadlessContext();

    // Creates the context and makes it current; false when EGL cannot give one.
    bool Create();
    void Destroy();
    bool MakeCurrent();
    // Leaves the thread without a current context.
    void DoneCurrent();
    bool Valid() const { return context != nullptr; }

private:
    void* display = nullptr;
    void* context = nullptr;
};

} // namespace gpu
