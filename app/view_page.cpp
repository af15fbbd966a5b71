/*
 * Joins the renderer, its drawing area, the status line and the menus into one page. Redraw only
 * asks for a frame; when the area has drawn it, AfterFrame notices a lost device, updates the
 * status, counts the frame and sets a one-shot timer for the next frame of a playing animation,
 * whose timeout calls Redraw again. Showing, hiding and activation events go through
 * UpdateAnimation, which stops or restarts that cycle. Start has to succeed before content is
 * shown, since it makes the stores and the preview material that the rest uses.
 */
#include "app/view_page.h"

#include "app/preview_status.h"
#include "app/sound_panel.h"
#include "app/view_area.h"
#include "app/view_menus.h"
#include "render/preview_material.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QOpenGLContext>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

constexpr int VIEW_PAGE_MARGIN = 2;
constexpr int FRAME_RATE_PERIOD = 1000; // milliseconds
constexpr const char* NO_OPENGL_TEXT = "The view needs OpenGL 3.3, which this display does not offer.";
constexpr const char* DEVICE_FAILED_TEXT = "The view cannot draw: this display offers no OpenGL 3.3 device.";
constexpr const char* RECOVERED_TEXT = "The view started again after its device was lost.";

// Whether the platform makes OpenGL contexts at all (the offscreen platform does not).
bool OpenGlAvailable()
{
    // Only tells that a context can be made. Whether it suits the renderer is known later, when
    // the area emits DeviceFailed.
    QOpenGLContext probe;
    return probe.create();
}

} // namespace

ViewPage::ViewPage(QWidget* parent)
    : QWidget(parent), appActive(QGuiApplication::applicationState() == Qt::ApplicationActive)
{
    // The background of the view is the colour of the buttons, opaque.
    view.clearColour = 0xFF000000u | (palette().color(QPalette::Button).rgb() & 0x00FFFFFFu);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(VIEW_PAGE_MARGIN, VIEW_PAGE_MARGIN, VIEW_PAGE_MARGIN, VIEW_PAGE_MARGIN);
    layout->setSpacing(VIEW_PAGE_MARGIN);
    if (OpenGlAvailable()) {
        area = new ViewArea(view, this);
        layout->addWidget(area, 1);
        // Points to the area or to the note, so ShowSound and ForgetSound can swap the panel in
        // and out without asking which one there is.
        drawing = area;
        connect(area, &ViewArea::FrameDrawn, this, &ViewPage::AfterFrame);
        connect(area, &ViewArea::MenuRequested, this, &ViewPage::ShowMenu);
        connect(area, &ViewArea::DeviceFailed, this, [this] {
            SetStatus(DEVICE_FAILED_TEXT);
            UpdateAnimation();
        });
    } else {
        auto* note = new QLabel(QString::fromLatin1(NO_OPENGL_TEXT), this);
        note->setAlignment(Qt::AlignCenter);
        layout->addWidget(note, 1);
        drawing = note;
    }
    soundPanel = new SoundPanel(this);
    soundPanel->hide();
    layout->addWidget(soundPanel, 1);
    statusLine = new QLabel(this);
    // With its width hint ignored, a long status is cut at the edge instead of forcing the page
    // wider.
    statusLine->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    rateLine = new QLabel(this);
    auto* lineUnder = new QHBoxLayout;
    lineUnder->addWidget(statusLine, 1);
    lineUnder->addWidget(rateLine);
    layout->addLayout(lineUnder);

    // The menus keep a reference to preview.materialIndex. MakePreview assigns to the same preview
    // member, so the reference sees the new index after each call.
    menus = new ViewMenus(view, preview.materialIndex, this);
    connect(menus, &ViewMenus::SurfaceChosen, this, &ViewPage::ShowSurface);
    // A newly chosen animation changes the status text of a model, so it is rewritten here.
    // Without a model status the line is left as it is.
    connect(menus, &ViewMenus::Changed, this, [this] {
        if (!modelStatus.empty())
            ShowModelStatus();
        Redraw();
    });
    animationTimer = new QTimer(this);
    // Each frame sets the wait for the one after it, so a slow frame cannot make requests pile up.
    animationTimer->setSingleShot(true);
    animationTimer->setTimerType(Qt::PreciseTimer);
    connect(animationTimer, &QTimer::timeout, this, &ViewPage::Redraw);
    rateTimer = new QTimer(this);
    rateTimer->setInterval(FRAME_RATE_PERIOD);
    connect(rateTimer, &QTimer::timeout, this, &ViewPage::ShowFrameRate);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &ViewPage::OnApplicationState);
}

// Left to Qt, the area would be deleted as a child in QWidget's destructor, after the member view
// that it refers to is gone.
ViewPage::~ViewPage()
{
    // The drawing area destroys the renderer while its context still exists.
    delete area;
    area = nullptr;
}

// MakePreview dereferences the renderer, so StartOffline must have succeeded first. The recovery
// count is noted so that AfterFrame does not take an earlier value for a lost device.
bool ViewPage::Start()
{
    if (!view.StartOffline() || !MakePreview())
        return false;
    recoveriesSeen = view.recoveries;
    return true;
}

// Used at the start and again after a lost device. The "Use Alpha" mark is set back because the
// material it described has been replaced.
bool ViewPage::MakePreview()
{
    preview = CreatePreviewMaterial(*view.Renderer());
    view.alphaCheckerMaterial = CreateAlphaChecker(*view.Renderer());
    menus->useAlpha->setChecked(true);
    return preview.materialIndex != -1;
}

// The timers stop first, so that no timeout asks for a frame while the renderer goes. With a
// drawing area the shutdown goes through it, since it can make the context current.
void ViewPage::Shutdown()
{
    animationTimer->stop();
    rateTimer->stop();
    if (area != nullptr)
        area->ShutdownRenderer();
    else
        view.Shutdown();
}

// The model index is used in model mode only; other modes leave the animation menu as it was.
void ViewPage::SetMode(int32_t mode, int32_t model)
{
    view.viewMode = mode;
    if (mode == VIEW_MODE_TEXTURE)
        view.FitPicture();
    if (mode == VIEW_MODE_MODEL)
        menus->RebuildAnimations(model);
}

// The common reset before new content: it drops the picture's surfaces and the model's status.
// With modelStatus empty, AfterFrame leaves the text given here alone.
void ViewPage::SetStatus(const std::string& text)
{
    ForgetSurfaces();
    modelStatus.clear();
    statusAnimation = -1;
    statusLine->setText(QString::fromStdString(text));
}

// SetStatus has to come first because it forgets the surfaces; after Open it would throw away
// those just read. The text Open returns then replaces the plain one.
void ViewPage::SetPictureStatus(FileSystem& fileSystem, const std::string& path, const std::string& text)
{
    SetStatus(text);
    statusLine->setText(
        QString::fromStdString(pictureSurfaces.Open(fileSystem, path, text, view.Renderer(), preview)));
    menus->RebuildSurfaces(pictureSurfaces.Surfaces());
}

void ViewPage::ShowSurface(uint32_t mip, uint32_t layer)
{
    statusLine->setText(QString::fromStdString(pictureSurfaces.Show(view.Renderer(), preview, mip, layer)));
    // Mip levels differ in size, so the picture is fitted again for the surface now shown.
    view.FitPicture();
    Redraw();
}

void ViewPage::ForgetSurfaces()
{
    pictureSurfaces.Forget();
    menus->RebuildSurfaces(pictureSurfaces.Surfaces());
}

void ViewPage::SetModelStatus(const std::string& text)
{
    modelStatus = text;
    ShowModelStatus();
}

// The line is built from modelStatus each time, so the animation's part is replaced and does not
// pile up. The animation and frame are noted first, and AfterFrame compares them with the view's
// to rewrite the line only on a change.
void ViewPage::ShowModelStatus()
{
    statusAnimation = view.currentAnimation;
    statusFrame = view.animationFrame;
    std::string text = modelStatus;
    RendererStores* stores = view.Renderer();
    if (stores != nullptr && view.currentAnimation != -1) {
        uint32_t frames = stores->skeletons.FrameCount(view.currentAnimation);
        // The frame of the animation shown before wraps only at the next frame.
        uint32_t frame = std::min(statusFrame, frames > 0 ? frames - 1 : 0);
        text += "; " + AnimationStatusText(stores->skeletons.AnimationName(view.currentAnimation).value_or(""), frame,
                                           frames);
    }
    statusLine->setText(QString::fromStdString(text));
}

void ViewPage::ShowSound(Sound&& sound, const std::string& status)
{
    SetStatus(status);
    drawing->hide();
    soundPanel->Show(std::move(sound));
    soundPanel->show();
}

void ViewPage::ForgetSound()
{
    // isHidden tells whether the panel itself was hidden, even while the whole page is not
    // visible. Returning here also spares the status of a picture or model.
    if (soundPanel->isHidden())
        return;
    soundPanel->Forget();
    soundPanel->hide();
    drawing->show();
    SetStatus({});
}

// Without a current model this leaves the status alone, as it may belong to a picture.
void ViewPage::ForgetModel()
{
    if (view.currentModel == -1)
        return;
    view.currentModel = -1;
    view.currentAnimation = -1;
    menus->RebuildAnimations(-1);
    SetStatus({});
    Redraw();
}

// update() only schedules a repaint, so several calls before the next one result in a single
// frame.
void ViewPage::Redraw()
{
    if (area != nullptr)
        area->update();
}

void ViewPage::AfterFrame()
{
    if (view.recoveries != recoveriesSeen) {
        // Nothing of the scene survives a new device: the preview's material and quad are made
        // again, so that pictures can still be shown.
        recoveriesSeen = view.recoveries;
        if (view.Renderer() != nullptr)
            MakePreview();
        // ForgetModel may clear the status, so the recovery message has to be set after it.
        ForgetModel();
        SetStatus(RECOVERED_TEXT);
        Redraw();
    }
    if (!modelStatus.empty() && (view.currentAnimation != statusAnimation || view.animationFrame != statusFrame))
        ShowModelStatus();
    CountFrame();
    // The next frame of a playing animation is asked for when it is due.
    if (MayDraw() && view.AnimationPlaying())
        animationTimer->start(static_cast<int>(view.NextAnimationFrameDelay()));
    else
        animationTimer->stop();
}

// The rate timer runs only while frames come. The first frame starts it with a count of 0, and 30
// more before the timeout show as "FPS: 30".
void ViewPage::CountFrame()
{
    // The frame that begins a second is not counted in it: a single frame shows no rate.
    if (rateTimer->isActive()) {
        ++framesCounted;
        return;
    }
    framesCounted = 0;
    rateTimer->start();
}

void ViewPage::ShowFrameRate()
{
    // A second without frames ends the measuring, and the next frame begins a new one in
    // CountFrame.
    if (framesCounted == 0) {
        rateTimer->stop();
        rateLine->clear();
        return;
    }
    rateLine->setText(QStringLiteral("FPS: %1").arg(framesCounted));
    framesCounted = 0;
}

void ViewPage::ShowMenu(const QPoint& position)
{
    // exec takes a screen position and returns only when the menu has closed; the chosen item's
    // slots have run by then.
    menus->Prepare()->exec(position);
}

bool ViewPage::AnimationWaiting() const
{
    return animationTimer->isActive();
}

void ViewPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Set before UpdateAnimation, which reads it through MayDraw.
    shown = true;
    UpdateAnimation();
}

void ViewPage::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    shown = false;
    UpdateAnimation();
}

void ViewPage::OnApplicationState(Qt::ApplicationState state)
{
    appActive = state == Qt::ApplicationActive;
    UpdateAnimation();
}

// Governs only the animation's own cycle. Redraw does not ask it, so a single frame can still be
// requested while the program is inactive.
bool ViewPage::MayDraw() const
{
    return area != nullptr && area->CanDraw() && appActive && shown;
}

// An active timer means the next frame is already on its way. Otherwise one Redraw is enough, as
// AfterFrame sets the timer again.
void ViewPage::UpdateAnimation()
{
    // A still picture needs no new frame when drawing is allowed again; a playing one goes on.
    if (!MayDraw())
        animationTimer->stop();
    else if (view.AnimationPlaying() && !animationTimer->isActive())
        Redraw();
}
