#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "scene/control.h"

namespace velquo::scene {

// An indexed group of controls that share one name, such as Waku(0)...Waku(39).
struct ControlArray {
    std::string name;
    Kind kind = Kind::Shape;
    std::vector<Control*> elements;

    Control& operator[](int i) const { return *elements.at(static_cast<std::size_t>(i)); }
    int size() const { return static_cast<int>(elements.size()); }
};

// Width and height in twips of a caption set on one line in a font, for AutoSize labels.
using TextMeasure = std::function<std::pair<float, float>(const std::string& text, const Font&)>;

// The one form, Velquo, with its controls for the life of one load.
class Form {
  public:
    std::string caption;
    Colour backColor = 0;
    PictureRef icon;
    float clientWidth = 0;
    float clientHeight = 0;
    int startUpPosition = 0;

    // Takes the controls in stacking order, first on top.
    explicit Form(std::vector<Control> controls);
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    // Look-ups of names the layout holds; an unknown name is a programmer error.
    Control& operator()(std::string_view name);
    Control& operator()(std::string_view array, int index);
    const Control& operator()(std::string_view name) const;
    const Control& operator()(std::string_view array, int index) const;
    Control* find(std::string_view name, int index = -1);
    const ControlArray& array(std::string_view name) const;

    // Stacking order, first on top, timers included.
    std::span<Control> controls() { return controls_; }
    std::span<const Control> controls() const { return controls_; }

    // Controls that carry a TabIndex (buttons and the text box), in TabIndex order.
    std::vector<Control*> tabOrder();

    // Fits every AutoSize label to its caption on one line, keeping Left and Top.
    void fitAutoSizeLabels(const TextMeasure& measure);

  private:
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const {
            return std::hash<std::string_view>{}(s);
        }
    };
    template <class V>
    using NameMap = std::unordered_map<std::string, V, NameHash, std::equal_to<>>;

    std::vector<Control> controls_;
    NameMap<std::size_t> byName_;
    NameMap<ControlArray> arrays_;
};

}  // namespace velquo::scene
