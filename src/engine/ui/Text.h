// Text: a UI label drawn with the built-in font family ("Fonts/Main.ttf", with "Fonts/Fallback.ttc"
// for the CJK characters it lacks): UTF-8 text, size, colour, alignment in its rect, word wrap and
// the rich-text colour tag. The layout is redone only when the text, a setting, the rect or the
// canvas scale changed; the scale is passed to the layout as its raster scale so glyphs are crisp on
// any window. Not an input field.
#pragma once

#include <string>
#include <string_view>

#include "engine/ui/Graphic.h"
#include "engine/ui/text/FontFamily.h"
#include "engine/ui/text/TextLayout.h"

namespace engine::ui {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

// The shared font family and its atlas page textures.
class UiFonts {
  public:
    // Loaded from the built-in resources on first use, with the fallback font when it is there;
    // nullptr (logged once) when the main font is missing.
    static FontFamily* Main();
    // The texture of an atlas page, refreshed when the page got new glyphs.
    static const render::Texture* PageTexture(int page);
    // Forgets the family and its textures, so the next Main() loads again (for tests).
    static void ResetForTests();
};

class Text : public Graphic {
    MUSTER_COMPONENT(Text)

  public:
    Text() = default;
    Text(const Text& other);

    const std::string& text() const { return content; }
    void SetText(std::string_view value);
    float fontSize() const { return style.fontSize; }
    void SetFontSize(float value);
    TextAnchor alignment() const { return anchor; }
    void SetAlignment(TextAnchor value);
    bool wrap() const { return style.wrap; }
    void SetWrap(bool value);
    bool richText() const { return style.richText; }
    void SetRichText(bool value);
    float lineSpacing() const { return style.lineSpacing; }
    void SetLineSpacing(float value);

    // Of the last layout (canvas units).
    float preferredWidth() const { return layout.preferredWidth; }
    float preferredHeight() const { return layout.preferredHeight; }
    const TextLayoutResult& lastLayout() const { return layout; }

    const render::Texture* TextureForSlot(int slot) const override { return UiFonts::PageTexture(slot); }

  protected:
    void OnPopulateMesh(VertexHelper& vh, const Rect& rect, glm::u8vec4 color) override;

  private:
    std::string content;
    TextStyle style;
    TextAnchor anchor = TextAnchor::UpperLeft;
    TextLayout layouter;
    TextLayoutResult layout;
};

}  // namespace engine::ui
