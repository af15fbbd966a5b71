/*
 * Ties GPU resources to the device that owns them and keeps their CPU-side bytes. A destructor
 * calls Detach, which hands the object's GL names to the owner through QueueDeletes and then cuts
 * the link. Buffers allocate their bytes without touching GL, and a render target can be read back
 * into memory between LockRect and UnlockRect.
 */
#include <epoxy/gl.h>

#include "render/gpu/device.h"

#include <cstring>
#include <new>

namespace gpu {

// Runs from the derived destructors, because by the time the base destructor runs the derived
// QueueDeletes can no longer be reached. A second call finds no owner and does nothing.
void DeviceObject::Detach()
{
    if (owner == nullptr)
        return;
    // Must come before the owner is cleared, since QueueDeletes reaches the device through it.
    QueueDeletes();
    owner->Forget(this);
    owner = nullptr;
}

bool Buffer::Allocate(size_t byteCount)
{
    if (byteCount == 0)
        return false;
    // The trailing () zeroes the bytes, and nothrow turns a failed allocation into null, which
    // leaves size at 0.
    bytes.reset(new (std::nothrow) uint8_t[byteCount]());
    size = bytes ? byteCount : 0;
    return bytes != nullptr;
}

void Buffer::QueueDeletes()
{
    owner->DeferDelete(Device::GL_KIND_BUFFER, glName);
    uploadedBytes = 0;
}

VertexBuffer::~VertexBuffer()
{
    Detach();
}

std::unique_ptr<VertexBuffer> VertexBuffer::Create(size_t byteCount)
{
    std::unique_ptr<VertexBuffer> buffer(new (std::nothrow) VertexBuffer());
    if (!buffer || !buffer->Allocate(byteCount))
        return nullptr;
    return buffer;
}

IndexBuffer::~IndexBuffer()
{
    Detach();
}

std::unique_ptr<IndexBuffer> IndexBuffer::Create(size_t byteCount)
{
    std::unique_ptr<IndexBuffer> buffer(new (std::nothrow) IndexBuffer());
    if (!buffer || !buffer->Allocate(byteCount))
        return nullptr;
    return buffer;
}

VertexDeclaration::~VertexDeclaration()
{
    Detach();
}

Shader::~Shader()
{
    Detach();
}

void Shader::QueueDeletes()
{
    owner->DeferDelete(Device::GL_KIND_SHADER, glName);
}

Texture::~Texture()
{
    Detach();
}

void Texture::QueueDeletes()
{
    owner->DeferDelete(Device::GL_KIND_TEXTURE, glName);
}

RenderTarget::~RenderTarget()
{
    Detach();
}

void RenderTarget::QueueDeletes()
{
    owner->DeferDelete(Device::GL_KIND_FRAMEBUFFER, framebuffer);
    owner->DeferDelete(Device::GL_KIND_RENDERBUFFER, colour);
}

bool RenderTarget::LockRect(LockedLevel& locked)
{
    if (owner == nullptr || framebuffer == 0)
        return false;
    // Widening before the multiplication keeps the byte counts in size_t.
    const size_t rowBytes = size_t{width} * 4;
    lockedPixels.assign(rowBytes * height, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    // Alignment 1 and row length 0 make GL write rows without padding, as the pitch of width * 4
    // promises.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_BGRA, GL_UNSIGNED_BYTE,
                 lockedPixels.data());
    RenderTarget* current = owner->GetRenderTarget();
    // Puts the read binding back to the device's current target, or to framebuffer 0 when there is
    // none.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, current != nullptr ? current->framebuffer : 0);
    // GL's rows run bottom to top.
    std::vector<uint8_t> row(rowBytes);
    // Swaps rows from the outside in. With height 5 it swaps 0 with 4 and 1 with 3, and row 2
    // stays in place.
    for (uint32_t y = 0; y < height / 2; ++y) {
        uint8_t* top = lockedPixels.data() + y * rowBytes;
        uint8_t* bottom = lockedPixels.data() + (height - 1 - y) * rowBytes;
        std::memcpy(row.data(), top, rowBytes);
        std::memcpy(top, bottom, rowBytes);
        std::memcpy(bottom, row.data(), rowBytes);
    }
    // The pointer refers to lockedPixels, so it is good only until UnlockRect or the next
    // successful LockRect.
    locked.bits = lockedPixels.data();
    locked.width = width;
    locked.height = height;
    locked.pitch = static_cast<uint32_t>(rowBytes);
    return true;
}

void RenderTarget::UnlockRect()
{
    lockedPixels.clear();
    lockedPixels.shrink_to_fit();
}

} // namespace gpu
