/*
 * Builds the three popup menus once and keeps their check marks in step with the switches of
 * RenderView. Choosing a switch writes the view's bool and emits Changed; in the other direction,
 * Prepare copies the bools into the check marks just before a menu opens. The animation, mip and
 * frame submenus are refilled by the Rebuild methods, and each of their items carries its number
 * in data(), which the Choose slots read back. The texture menu works on the preview material
 * instead of on a view switch.
 */
#include "app/view_menus.h"

#include "app/preview_status.h"
#include "image/texture_surfaces.h"
#include "render/render_view.h"

#include <QActionGroup>
#include <QMenu>

// The material index is held by reference and read at each use, so the menus can be built before
// the material exists and follow it when it is made again. The referenced variable must outlive
// this object.
ViewMenus::ViewMenus(RenderView& view, const int32_t& previewMaterial, QWidget* owner)
    : QObject(owner), view(view), previewMaterial(previewMaterial)
{
    textureMenu = new QMenu(QStringLiteral("Popup Texture"), owner);
    useAlpha = textureMenu->addAction(QStringLiteral("Use Alpha"));
    useAlpha->setCheckable(true);
    useAlpha->setChecked(true);
    connect(useAlpha, &QAction::triggered, this, &ViewMenus::ToggleAlpha);
    mipMenu = textureMenu->addMenu(QStringLiteral("&Mip Level"));
    frameMenu = textureMenu->addMenu(QStringLiteral("&Frame"));
    mipLevels = new QActionGroup(this);
    layers = new QActionGroup(this);
    connect(mipLevels, &QActionGroup::triggered, this, &ViewMenus::ChooseSurface);
    connect(layers, &QActionGroup::triggered, this, &ViewMenus::ChooseSurface);
    // Refills both submenus through their action groups, so it has to come after the menus and
    // groups are made.
    RebuildSurfaces(TextureSurfaces());

    modelMenu = new QMenu(QStringLiteral("Popup Model"), owner);
    animationMenu = modelMenu->addMenu(QStringLiteral("&Animation"));
    // This item is in no action group, so choosing it plays nothing. The first RebuildAnimations
    // clears it away.
    animationMenu->addAction(QStringLiteral("Sequence Menu"));
    animations = new QActionGroup(this);
    connect(animations, &QActionGroup::triggered, this, &ViewMenus::ChooseAnimation);
    QMenu* skeleton = modelMenu->addMenu(QStringLiteral("S&keleton"));
    showTransforms = AddSwitch(skeleton, "Show &Transforms", &RenderView::showTransforms);
    showBones = AddSwitch(skeleton, "Show &Bones", &RenderView::showBones);
    showUnusedBones = AddSwitch(skeleton, "Show &Unused Bones", &RenderView::showUnusedBones);
    // Unused bones can be switched only while bones are shown. This follows a click at once;
    // Prepare does the same for a change made elsewhere.
    connect(showBones, &QAction::triggered, showUnusedBones, &QAction::setEnabled);
    boundingSphere = AddSwitch(modelMenu, "Bounding &Sphere", &RenderView::showBoundingSphere);
    boundingBox = AddSwitch(modelMenu, "Bounding &Box", &RenderView::showBoundingBox);
    wireframe = AddSwitch(modelMenu, "&Wireframe", &RenderView::wireframe);
    modelMenu->addAction(QStringLiteral("&Translucent"))->setEnabled(false);

    mapMenu = new QMenu(QStringLiteral("Popup Map"), owner);
    staticModels = AddSwitch(mapMenu, "&Static Models", &RenderView::showStatic);
    dynamicEntities = AddSwitch(mapMenu, "&Dynamic Entites", &RenderView::showDynamic);
    mapTransforms = AddSwitch(mapMenu, "Show &Transforms", &RenderView::showTransforms);
    mapMenu->addAction(QStringLiteral("Show Trigger &Boxes"))->setEnabled(false);
    mapWireframe = AddSwitch(mapMenu, "&Wireframe", &RenderView::wireframe);
    // Prepare does not refresh these two marks, so they take their starting state from the view
    // here.
    staticModels->setChecked(view.showStatic);
    dynamicEntities->setChecked(view.showDynamic);
}

// The member pointer picks which bool of the view the item drives, so one handler serves all the
// switches, and two items may share a field, as both wireframe items do.
QAction* ViewMenus::AddSwitch(QMenu* menu, const char* text, bool RenderView::*field)
{
    QAction* item = menu->addAction(QString::fromLatin1(text));
    item->setCheckable(true);
    // The signal is triggered and not toggled: setChecked in Prepare then neither writes the field
    // again nor emits Changed.
    connect(item, &QAction::triggered, this, [this, field](bool checked) {
        view.*field = checked;
        Q_EMIT Changed();
    });
    return item;
}

// The model and map menus share showTransforms and wireframe, so a switch flipped in one leaves a
// stale mark in the other until it is copied again here. A mode other than model or map gets the
// texture menu.
QMenu* ViewMenus::Prepare()
{
    if (view.viewMode == VIEW_MODE_MODEL) {
        boundingBox->setChecked(view.showBoundingBox);
        boundingSphere->setChecked(view.showBoundingSphere);
        showTransforms->setChecked(view.showTransforms);
        showBones->setChecked(view.showBones);
        showUnusedBones->setChecked(view.showUnusedBones);
        showUnusedBones->setEnabled(view.showBones);
        wireframe->setChecked(view.wireframe);
        return modelMenu;
    }
    if (view.viewMode == VIEW_MODE_MAP) {
        mapTransforms->setChecked(view.showTransforms);
        mapWireframe->setChecked(view.wireframe);
        return mapMenu;
    }
    return textureMenu;
}

// The new state comes from the material's own flags, not from the check mark, which Qt has already
// flipped by the time this runs. A blended material becomes opaque and the mark is cleared; an
// opaque one becomes blended and the mark is set.
void ViewMenus::ToggleAlpha()
{
    RendererStores* stores = view.Renderer();
    const Material* material = stores != nullptr ? stores->materials.Get(previewMaterial) : nullptr;
    if (material == nullptr)
        return;
    bool blended = (material->flags & MAT_ALPHA_BLEND) != 0;
    useAlpha->setChecked(!blended);
    stores->materials.SetBlendMode(previewMaterial, blended ? BLEND_MODE_OPAQUE : BLEND_MODE_ALPHA_BLEND);
    Q_EMIT Changed();
}

void ViewMenus::RebuildAnimations(int32_t model)
{
    animationMenu->clear();
    for (QAction* item : animations->actions())
        animations->removeAction(item);
    RendererStores* stores = view.Renderer();
    const Model* record = stores != nullptr ? stores->models.Get(model) : nullptr;
    // A missing renderer, an unknown model and a record not in use all end as -1. An index of 0 or
    // more therefore implies that stores is not null, which the next line relies on.
    animationSkeleton = record != nullptr && record->InUse() ? record->skeleton : -1;
    const Skeleton* skeleton = animationSkeleton >= 0 ? stores->skeletons.Get(animationSkeleton) : nullptr;
    if (skeleton == nullptr)
        return;
    for (uint32_t i = 0; i < skeleton->animationCount; ++i) {
        // An animation's number has its skeleton's index in the upper 16 bits and its place in the
        // skeleton in the lower 16: skeleton 2, animation 3 gives 0x00020003. AnimationName and
        // PlayAnimation take it in this form.
        int32_t animation = static_cast<int32_t>(static_cast<uint32_t>(animationSkeleton) << 16 | i);
        std::string_view text = stores->skeletons.AnimationName(animation).value_or("");
        QString name = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
        // A single ampersand in a menu text marks a shortcut key, so it is doubled to be shown as
        // it is: "a&b" becomes "a&&b".
        QAction* item = animationMenu->addAction(name.replace(QLatin1Char('&'), QLatin1String("&&")));
        item->setCheckable(true);
        item->setData(animation);
        animations->addAction(item);
    }
    // Setting the mark does not emit triggered, so ChooseAnimation is not run and nothing starts
    // to play here.
    if (!animations->actions().isEmpty())
        animations->actions().front()->setChecked(true);
}

void ViewMenus::ChooseAnimation(QAction* item)
{
    view.PlayAnimation(item->data().toInt());
    Q_EMIT Changed();
}

void ViewMenus::RebuildSurfaces(const TextureSurfaces& surfaces)
{
    // Shared by both submenus: text gives the label for an index, and the index itself is stored
    // in the item for ChooseSurface.
    auto rebuild = [](QMenu* menu, QActionGroup* group, uint32_t count, auto text) {
        menu->clear();
        for (QAction* item : group->actions())
            group->removeAction(item);
        for (uint32_t i = 0; i < count; ++i) {
            QAction* item = menu->addAction(QString::fromStdString(text(i)));
            item->setCheckable(true);
            item->setData(i);
            group->addAction(item);
        }
        if (count > 0)
            group->actions().front()->setChecked(true);
        // The visibility belongs to the entry in the parent menu, so it is set on the submenu's
        // action.
        menu->menuAction()->setVisible(count > 1);
    };
    rebuild(mipMenu, mipLevels, surfaces.mipLevels, [&surfaces](uint32_t mip) {
        return std::to_string(mip) + ": " + std::to_string(surfaces.MipWidth(mip)) + " x " +
               std::to_string(surfaces.MipHeight(mip));
    });
    rebuild(frameMenu, layers, surfaces.Layers(), [&surfaces](uint32_t layer) {
        std::string name = LayerName(surfaces, layer);
        // Makes the first letter a capital by its ASCII distance: 'f' (102) becomes 102 - 97 + 65
        // = 70, 'F'. This relies on LayerName giving a name that begins with a small letter.
        name[0] = static_cast<char>(name[0] - 'a' + 'A');
        return name;
    });
}

// Both groups end here, and both choices are read whichever was clicked, so a new mip level keeps
// the layer chosen before and the other way round. A group with nothing checked counts as 0.
void ViewMenus::ChooseSurface()
{
    QAction* mip = mipLevels->checkedAction();
    QAction* layer = layers->checkedAction();
    Q_EMIT SurfaceChosen(mip != nullptr ? mip->data().toUInt() : 0, layer != nullptr ? layer->data().toUInt() : 0);
}
