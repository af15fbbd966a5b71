#include <epoxy/egl.h>

#include "render/gpu/headless_context.h"

#include <cstdlib>

namespace gpu {
namespace {

// Name and value pairs; EGL reads on until EGL_NONE, so that entry must stay last.
const EGLint HEADLESS_CONTEXT_ATTRIBUTES[] = {
    EGL_CONTEXT_MAJOR_VERSION, 3,
    EGL_CONTEXT_MINOR_VERSION, 3,
    EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
    EGL_NONE,
};

} // namespace

HeadlessContext::~HeadlessContext()
{
    Destroy();
}

bool HeadlessContext::Create()
{
    Destroy();
    // Mesa's on-disk shader cache maps its files, and on a full disk a mapped page that cannot
    // be had ends the program with SIGBUS. The renderer's few shaders compile in a fraction of
    // a second, so the cache stays off unless its folder was chosen (or the switch set) by the
    // user.
    if (std::getenv("MESA_SHADER_CACHE_DIR") == nullptr) {
        ::setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
        ::setenv("MESA_GLSL_CACHE_DISABLE", "true", 0);
    }
    // The EGL 1.5 entry eglGetPlatformDisplay aborts inside libepoxy before a display exists;
    // the extension's entry does not.
    if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless"))
        return false;
    EGLDisplay eglDisplay = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (eglDisplay == EGL_NO_DISPLAY)
        return false;
    if (!eglInitialize(eglDisplay, nullptr, nullptr))
        return false;
    display = eglDisplay;
    if (!epoxy_has_egl_extension(eglDisplay, "EGL_KHR_no_config_context") || !eglBindAPI(EGL_OPENGL_API)) {
        Destroy();
        return false;
    }
    EGLContext eglContext =
        eglCreateContext(eglDisplay, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, HEADLESS_CONTEXT_ATTRIBUTES);
    if (eglContext == EGL_NO_CONTEXT) {
        Destroy();
        return false;
    }
    context = eglContext;
    if (!MakeCurrent()) {
        Destroy();
        return false;
    }
    return true;
}

void HeadlessContext::Destroy()
{
    if (display == nullptr)
        return;
    if (context != nullptr) {
        // EGL puts off destroying a context while it is current, so it is released from this
        // thread first.
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display, context);
        context = nullptr;
    }
    eglTerminate(display);
    display = nullptr;
}

void HeadlessContext::DoneCurrent()
{
    if (display != nullptr)
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

bool HeadlessContext::MakeCurrent()
{
    return context != nullptr && eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context);
}

} // namespace gpu
