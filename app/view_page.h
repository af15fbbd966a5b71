#pragma once

#include "app/picture_surfaces.h"
#include "image/image_dispatch.h"
#include "render/render_view.h"

#include <QWidget>

#include <string>

class QLabel;
class QTimer;
class SoundPanel;
class ViewArea;
struct Sound;
class ViewMenus;

// The "View" page: the renderer with its drawing area, the status line under it that tells
// what is shown with the frame rate beside it while frames are drawn, and the popup menus. A
// frame is drawn only when what it shows changed; a playing animation asks for its next frame
// when that is due, while the program is active and the page is shown. Without OpenGL the
// page says so, and the renderer's stores still take what the browser loads. A sound is
// shown by its panel in place of the drawing area.
class ViewPage : public QWidget {
    Q_OBJECT

public:
    explicit ViewPage(QWidget* parent = nullptr);
    ~ViewPage() override;

    // Makes the renderer's stores and the texture preview's material with its quad; the
    // drawing area gives them its context when it is first shown. False when a store fails.
    bool Start();
    void Shutdown();
    // What is shown: the mode (VIEW_MODE_*) and, for a model, its animations in the menu.
    void SetMode(int32_t mode, int32_t model);
    void SetStatus(const std::string& text);
    // The status of the picture shown from the file, read through the file system; a VTF or
    // DDS file with several surfaces gets the "Mip Level" and "Frame" submenus, and the status
    // names the surface shown.
    void SetPictureStatus(FileSystem& fileSystem, const std::string& path, const std::string& text);
    // Shows that surface of the picture's file in place of the one shown.
    void ShowSurface(uint32_t mip, uint32_t layer);
    // The status of a model or map; the frame of its animation is added while it plays.
    void SetModelStatus(const std::string& text);
    // Shows a sound's panel in place of the drawing area, with the status given.
    void ShowSound(Sound&& sound, const std::string& status);
    // Stops the sound shown and gives its place back to the drawing area; its status goes.
    void ForgetSound();
    // The model shown is gone from the stores (they were emptied for other work).
    void ForgetModel();
    // Draws the next frame even while the frame loop is stopped.
    void Redraw();

    RenderView& View() { return view; }
    RendererStores* Stores() { return view.Renderer(); }
    const PreviewMaterial& Preview() const { return preview; }
    // Null without OpenGL.
    ViewArea* Area() const { return area; }
    ViewMenus* Menus() const { return menus; }
    // Hidden while no sound is shown.
    SoundPanel* Sounds() const { return soundPanel; }
    QLabel* StatusLine() const { return statusLine; }
    // "FPS: N" after a second in which frames were drawn; empty after one without.
    QLabel* RateLine() const { return rateLine; }
    // Whether a frame of the playing animation is asked for.
    bool AnimationWaiting() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool MakePreview();
    bool MayDraw() const;
    void UpdateAnimation();
    void OnApplicationState(Qt::ApplicationState state);
    void AfterFrame();
    void CountFrame();
    void ShowFrameRate();
    void ShowModelStatus();
    void ShowMenu(const QPoint& position);
    void ForgetSurfaces();

    RenderView view;
    PreviewMaterial preview;
    ViewArea* area = nullptr;
    // The drawing area, or the line that says there is no OpenGL.
    QWidget* drawing;
    SoundPanel* soundPanel;
    QLabel* statusLine;
    QLabel* rateLine;
    ViewMenus* menus;
    QTimer* animationTimer;
    QTimer* rateTimer;
    // Frames drawn in the second being measured, after the one that began it.
    uint32_t framesCounted = 0;
    bool appActive;
    bool shown = false;
    uint32_t recoveriesSeen = 0;
    std::string modelStatus;
    // The animation and frame the status line last named; -1 for none.
    int32_t statusAnimation = -1;
    uint32_t statusFrame = 0;
    // The surfaces the texture menu lists.
    PictureSurfaces pictureSurfaces;
};
