#pragma once

#include <QObject>

#include <cstdint>

class QAction;
class QActionGroup;
class QMenu;
class QWidget;
class RenderView;
struct TextureSurfaces;

// The view's right-click menus: "Popup Texture", "Popup Model" and "Popup Map", and what each
// item switches. A checkable item's check mark is its switch.
class ViewMenus : public QObject {
    Q_OBJECT

public:
    ViewMenus(RenderView& view, const int32_t& previewMaterial, QWidget* owner);

    // The popup of the view's mode, its check marks set from the switches.
    QMenu* Prepare();
    // Lists the animations of the model's skeleton, the first checked; a model without a
    // skeleton leaves the submenu empty.
    void RebuildAnimations(int32_t model);
    // Lists a picture's mip levels and layers in "Mip Level" and "Frame", the first of each
    // checked; a submenu with one item or none is hidden.
    void RebuildSurfaces(const TextureSurfaces& surfaces);

    QMenu* textureMenu;
    QMenu* modelMenu;
    QMenu* mapMenu;
    QMenu* animationMenu;
    QAction* useAlpha;
    QMenu* mipMenu;
    QMenu* frameMenu;
    QAction* showTransforms;
    QAction* showBones;
    QAction* showUnusedBones;
    QAction* boundingSphere;
    QAction* boundingBox;
    QAction* wireframe;
    QAction* staticModels;
    QAction* dynamicEntities;
    QAction* mapTransforms;
    QAction* mapWireframe;

Q_SIGNALS:
    // A switch changed what the next frame draws.
    void Changed();
    // Another surface of the picture was chosen.
    void SurfaceChosen(uint32_t mip, uint32_t layer);

private:
    QAction* AddSwitch(QMenu* menu, const char* text, bool RenderView::*field);
    void ToggleAlpha();
    void ChooseAnimation(QAction* item);
    void ChooseSurface();

    RenderView& view;
    // The index of the texture preview's material, made when the view starts.
    const int32_t& previewMaterial;
    QActionGroup* animations;
    QActionGroup* mipLevels;
    QActionGroup* layers;
    int32_t animationSkeleton = -1;
};
