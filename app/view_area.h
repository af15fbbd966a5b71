#pragma once

#include <QOpenGLWidget>
#include <QPoint>
#include <QPointF>

class RenderView;

// The view's drawing area. The renderer's device draws in this widget's OpenGL context: its
// 1024 x 1024 back buffer is scaled into the widget's framebuffer at the end of each frame.
// A left drag turns the model, Shift+drag pans, Ctrl+drag zooms, and so does the wheel; a
// double click or Home frames the model again; the right button asks for the popup menu. On a
// picture a drag moves it, the wheel zooms about the pointer, "1" shows it at 1:1 and a
// double click or Home fits it again.
class ViewArea : public QOpenGLWidget {
    Q_OBJECT

public:
    ViewArea(RenderView& view, QWidget* parent);
    ~ViewArea() override;

    // Destroys the renderer where its context is current.
    void ShutdownRenderer();
    // False when the context gave the renderer no device: nothing is drawn then.
    bool CanDraw() const { return !deviceFailed; }

Q_SIGNALS:
    void FrameDrawn();
    // The widget has its OpenGL context and the renderer has been given it (or failed to be).
    void ContextMade();
    // The context came without a device for the renderer.
    void DeviceFailed();
    void MenuRequested(const QPoint& position);

protected:
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ReleaseContext();
    void HoldPointer(const QPoint& position);
    void MovePointer(const QPoint& position);
    void GrabPicture(const QPointF& position);
    void MovePicture(const QPointF& position);

    RenderView& view;
    bool deviceFailed = false;
    // The pointer during a drag: where the drag began, the area's centre on the screen, half
    // the area's size, and the position of the previous step.
    QPoint dragStart;
    QPoint centre;
    int halfWidth = 0;
    int halfHeight = 0;
    QPoint last;
    // A picture being dragged, and where the pointer was at the previous step.
    bool pictureGrabbed = false;
    QPointF pictureGrabbedAt;
};
