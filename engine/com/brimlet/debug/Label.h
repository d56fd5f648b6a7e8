#pragma once
// One line of the console's layer list: "Layer: " and the layer number it stands for.

#include "nme/text/TextField.h"

namespace com::brimlet::debug {

class Label : public nme::text::TextField {
    BRIM_CLASS(Label, nme::text::TextField)
public:
    Label() = default;

    // Shows `value`; an unchanged value changes nothing. Returns `value`.
    virtual int set_layer(int value);
    int get_layer() const { return layer; }

private:
    int layer = 0;
    // A new label stands for no layer and shows no text.
    bool _hasLayer = false;
};

}  // namespace com::brimlet::debug
