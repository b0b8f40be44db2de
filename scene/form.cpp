/*
 * Owns the controls in stacking order and indexes them by name: single controls by position, array
 * elements by pointer. The pointers lead into controls_, so that vector must not grow or be
 * reordered after construction. Look-ups of controls go through find, which gives null for a
 * missing one; the call operators turn that null into a programmer error.
 */
#include "scene/form.h"

#include <algorithm>
#include <string>

#include "scene/programmer_error.h"

namespace velquo::scene {

Form::Form(std::vector<Control> controls) : controls_(std::move(controls)) {
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        Control& c = controls_[i];
        if (c.index < 0) {
            if (!byName_.emplace(c.name, i).second)
                programmerError("two controls are named " + c.name);
            continue;
        }
        auto [it, fresh] = arrays_.try_emplace(c.name);
        ControlArray& a = it->second;
        if (fresh) {
            a.name = c.name;
            a.kind = c.kind;
        }
        if (a.kind != c.kind)
            programmerError("the elements of " + c.name + " are of more than one kind");
        // Elements come in stacking order, not index order, so the table grows on demand. If index
        // 4 comes first, five slots exist and 0 to 3 stay null until their controls arrive.
        auto slot = static_cast<std::size_t>(c.index);
        if (a.elements.size() <= slot)
            a.elements.resize(slot + 1, nullptr);
        a.elements[slot] = &c;
    }
    // Gaps show only once every control is placed: a slot still null is an index that never came.
    for (const auto& [name, a] : arrays_) {
        if (std::find(a.elements.begin(), a.elements.end(), nullptr) != a.elements.end())
            programmerError("the indices of " + name + " do not run from 0 without gaps");
    }
}

Control* Form::find(std::string_view name, int index) {
    // A negative index searches only controls outside arrays, so an array's bare name gives null
    // here.
    if (index < 0) {
        auto it = byName_.find(name);
        return it == byName_.end() ? nullptr : &controls_[it->second];
    }
    auto it = arrays_.find(name);
    if (it == arrays_.end() || index >= it->second.size())
        return nullptr;
    return it->second.elements[static_cast<std::size_t>(index)];
}

Control& Form::operator()(std::string_view name) {
    Control* c = find(name);
    if (!c)
        programmerError("no control named " + std::string(name));
    return *c;
}

Control& Form::operator()(std::string_view array, int index) {
    Control* c = find(array, index);
    if (!c)
        programmerError("no control " + std::string(array) + "(" + std::to_string(index) + ")");
    return *c;
}

const Control& Form::operator()(std::string_view name) const {
    // The look-up changes nothing, so the const form can borrow the other overload; the result
    // becomes const again on return.
    return const_cast<Form&>(*this)(name);
}

const Control& Form::operator()(std::string_view array, int index) const {
    return const_cast<Form&>(*this)(array, index);
}

const ControlArray& Form::array(std::string_view name) const {
    auto it = arrays_.find(name);
    if (it == arrays_.end())
        programmerError("no control array named " + std::string(name));
    return it->second;
}

std::vector<Control*> Form::tabOrder() {
    std::vector<Control*> order;
    for (Control& c : controls_) {
        // Labels also get a tabIndex from the layout, but are left out of this order.
        if (c.kind == Kind::CommandButton || c.kind == Kind::TextBox)
            order.push_back(&c);
    }
    // The classic algorithms, not std::ranges: the browser build's standard library has no
    // ranges algorithms yet.
    std::sort(order.begin(), order.end(),
              [](const Control* a, const Control* b) { return a->tabIndex < b->tabIndex; });
    return order;
}

void Form::fitAutoSizeLabels(const TextMeasure& measure) {
    for (Control& c : controls_) {
        if (c.kind != Kind::Label || !c.autoSize)
            continue;
        auto [w, h] = measure(c.caption, c.font);
        c.width = w;
        c.height = h;
    }
}

}  // namespace velquo::scene
