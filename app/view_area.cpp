/*
 * Connects a RenderView to a Qt widget: its OpenGL context, its size, its frames and its input.
 * initializeGL gives the view a device for each new context, ReleaseContext destroys it while the
 * old context still exists, and paintGL has the view draw one frame into the widget's framebuffer.
 * Input handlers change the view's state and call update() rather than draw. In texture mode a
 * left drag pans the picture; in the other modes it hides the pointer and passes on relative
 * steps, measured from last.
 */
#include "app/view_area.h"

#include "render/render_view.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <cstdlib>

namespace {

// Qt counts the wheel in eighths of a degree and a usual notch turns 15 degrees, so 15 * 8 = 120.
// Finer wheels give fractions: 60 is half a step.
constexpr double WHEEL_STEPS_PER_NOTCH = 120.0;

// Wayland lets no client move the pointer: a drag there works by the plain relative motion.
bool PointerCanBeMoved()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace

ViewArea::ViewArea(RenderView& view, QWidget* parent) : QOpenGLWidget(parent), view(view)
{
    // Key events come only with the focus, so a click in the area is what makes Home and 1 work.
    setFocusPolicy(Qt::ClickFocus);
    setMinimumSize(1, 1);
}

ViewArea::~ViewArea()
{
    // The base class may destroy the context after this destructor has run; the signal must not
    // reach ReleaseContext by then, as this part of the object is gone.
    if (QOpenGLContext* current = context())
        disconnect(current, nullptr, this, nullptr);
    ShutdownRenderer();
}

void ViewArea::ShutdownRenderer()
{
    makeCurrent();
    view.Shutdown();
    doneCurrent();
}

void ViewArea::ReleaseContext()
{
    // The context goes (the widget moves to another window): the device goes with it, and the
    // next context gets a new one, as after a lost device.
    makeCurrent();
    view.DestroyDevice();
    doneCurrent();
}

void ViewArea::initializeGL()
{
    // Made anew for each context, as the connection belongs to the context. It is direct because
    // the handler needs the context alive, which it is only until the signal returns.
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &ViewArea::ReleaseContext, Qt::DirectConnection);
    if (view.Renderer() == nullptr)
        view.RecoverDevice();
    else
        view.AttachDevice();
    // Judged afresh for each context, so a failure in one does not stop drawing in the next.
    deviceFailed = view.Renderer() == nullptr || !view.Renderer()->device.Attached();
    if (deviceFailed)
        Q_EMIT DeviceFailed();
    Q_EMIT ContextMade();
}

void ViewArea::resizeGL(int width, int height)
{
    view.OnSize(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
}

void ViewArea::paintGL()
{
    if (deviceFailed) {
        QOpenGLFunctions* functions = context()->functions();
        uint32_t colour = view.clearColour;
        // The colour holds red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: 0xFF8000
        // becomes 1.0, about 0.5 and 0. Without a device this clear is the whole frame, and
        // FrameDrawn is not emitted.
        functions->glClearColor(static_cast<float>((colour >> 16) & 0xFF) / 255.0f,
                                static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
                                static_cast<float>(colour & 0xFF) / 255.0f, 1.0f);
        functions->glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    // Widget sizes are in logical pixels, the framebuffer's in device pixels: 400 by 300 at a
    // ratio of 1.5 is 600 by 450.
    const qreal ratio = devicePixelRatioF();
    // Passed on for each frame, since QOpenGLWidget draws into a framebuffer object of its own,
    // which a resize can replace.
    view.SetPresentTarget(defaultFramebufferObject(), static_cast<uint32_t>(width() * ratio),
                          static_cast<uint32_t>(height() * ratio));
    view.Tick();
    Q_EMIT FrameDrawn();
}

void ViewArea::mousePressEvent(QMouseEvent* event)
{
    QPoint position = event->globalPosition().toPoint();
    if (event->button() == Qt::RightButton) {
        Q_EMIT MenuRequested(position + QPoint(4, 0));
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    if (view.viewMode == VIEW_MODE_TEXTURE) {
        GrabPicture(event->position());
        return;
    }
    Qt::KeyboardModifiers keys = event->modifiers();
    // The pointer is hidden and moved only if the view accepts the press as the start of a drag.
    if (view.OnLeftButtonDown(keys.testFlag(Qt::ShiftModifier), keys.testFlag(Qt::ControlModifier)))
        HoldPointer(position);
}

void ViewArea::HoldPointer(const QPoint& position)
{
    setCursor(Qt::BlankCursor);
    QRect area(mapToGlobal(QPoint(0, 0)), size());
    halfWidth = area.width() >> 1;
    halfHeight = area.height() >> 1;
    centre = area.topLeft() + QPoint(halfWidth, halfHeight);
    dragStart = position;
    last = position;
    if (PointerCanBeMoved()) {
        // Set along with the move to the centre, so that the jump itself is not taken for a step
        // of the drag.
        last = centre;
        MovePointer(centre);
    }
}

void ViewArea::MovePointer(const QPoint& position)
{
    // A pointer already in place is left alone, which spares a needless move.
    if (QCursor::pos(screen()) != position)
        QCursor::setPos(screen(), position);
}

void ViewArea::GrabPicture(const QPointF& position)
{
    pictureGrabbedAt = position;
    pictureGrabbed = true;
    setCursor(Qt::ClosedHandCursor);
}

void ViewArea::MovePicture(const QPointF& position)
{
    QPointF step = position - pictureGrabbedAt;
    // The next step is measured from here, so each move pans by its own distance and not by the
    // whole drag again.
    pictureGrabbedAt = position;
    view.PanPicture(static_cast<float>(step.x()), static_cast<float>(step.y()));
    update();
}

void ViewArea::mouseMoveEvent(QMouseEvent* event)
{
    if (pictureGrabbed) {
        MovePicture(event->position());
        return;
    }
    if (view.dragMode == DRAG_NONE)
        return;
    QPoint position = event->globalPosition().toPoint();
    view.OnDrag(position.x() - last.x(), position.y() - last.y());
    last = position;
    if (PointerCanBeMoved()) {
        // Back to the centre before the pointer drifts a quarter of the area away, so that
        // the drag goes on however far the mouse moves.
        bool back = false;
        // Each axis is checked by itself. In an area 800 wide halfWidth is 400, so the pointer
        // goes back once it is more than 200 pixels off. The other axis keeps its position in
        // last, and last is then exactly where the pointer is put, so the jump adds no motion.
        if (std::abs(centre.x() - position.x()) > halfWidth >> 1) {
            last.setX(centre.x());
            back = true;
        }
        if (std::abs(centre.y() - position.y()) > halfHeight >> 1) {
            last.setY(centre.y());
            back = true;
        }
        if (back)
            MovePointer(last);
    }
    update();
}

void ViewArea::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && pictureGrabbed) {
        pictureGrabbed = false;
        unsetCursor();
        return;
    }
    if (event->button() != Qt::LeftButton || view.dragMode == DRAG_NONE)
        return;
    view.OnLeftButtonUp();
    // The pointer reappears where the button was pressed, not at the centre where the drag held
    // it.
    if (PointerCanBeMoved())
        MovePointer(dragStart);
    unsetCursor();
}

void ViewArea::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends the second press of a double click here instead of to mousePressEvent, so that
    // press starts no drag.
    if (event->button() != Qt::LeftButton)
        return;
    view.ResetCamera();
    view.FitPicture();
    update();
}

void ViewArea::wheelEvent(QWheelEvent* event)
{
    if (view.viewMode == VIEW_MODE_TEXTURE) {
        QPointF at = event->position();
        // The pointer's place goes along with the steps, for a zoom that depends on where it is;
        // the wheel in other modes passes steps alone.
        view.ZoomPicture(static_cast<float>(event->angleDelta().y() / WHEEL_STEPS_PER_NOTCH),
                         static_cast<float>(at.x()), static_cast<float>(at.y()));
        update();
        return;
    }
    view.OnWheel(static_cast<float>(event->angleDelta().y() / WHEEL_STEPS_PER_NOTCH));
    update();
}

void ViewArea::keyPressEvent(QKeyEvent* event)
{
    // The keypad flag is masked out so that both 1 keys work, while Ctrl, Shift or Alt with 1
    // falls through. At a device pixel ratio of 2 the scale becomes 0.5.
    if (event->key() == Qt::Key_1 && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
        view.viewMode == VIEW_MODE_TEXTURE) {
        // One picture pixel a pixel of the screen, which holds devicePixelRatio of the view's.
        view.ScalePicture(static_cast<float>(1.0 / devicePixelRatioF()));
        update();
        return;
    }
    // Here the modifiers must be exactly none, so Home with the keypad flag set goes to the base
    // class, as do other unhandled keys.
    if (event->key() != Qt::Key_Home || event->modifiers() != Qt::NoModifier) {
        QOpenGLWidget::keyPressEvent(event);
        return;
    }
    view.ResetCamera();
    view.FitPicture();
    update();
}
