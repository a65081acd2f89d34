// Dimensions, their marks and their associations with other entities.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zendral_base/json_box.hpp"
#include "zendral_model/entity/common.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_model {

struct EntityKind;

struct DimKind {
    struct Linear {
        // No default member initializer: it would keep the variant below (whose
        // first alternative this is) from being default-constructible while
        // DimKind is still incomplete. Value-initialisation gives 0.
        double rotation;
        friend bool operator==(const Linear&, const Linear&) = default;
    };
    struct Aligned {
        friend bool operator==(Aligned, Aligned) = default;
    };
    struct Angular {
        friend bool operator==(Angular, Angular) = default;
    };
    struct Angular3P {
        friend bool operator==(Angular3P, Angular3P) = default;
    };
    struct Diameter {
        friend bool operator==(Diameter, Diameter) = default;
    };
    struct Radius {
        friend bool operator==(Radius, Radius) = default;
    };
    struct Ordinate {
        bool x_type = false;
        friend bool operator==(const Ordinate&, const Ordinate&) = default;
    };
    struct ArcLength {
        friend bool operator==(ArcLength, ArcLength) = default;
    };

    std::variant<Linear, Aligned, Angular, Angular3P, Diameter, Radius, Ordinate, ArcLength> v;

    friend bool operator==(const DimKind&, const DimKind&) = default;
};

struct JoggedRadius {
    Vec3 center;
    Vec3 jog;
    friend bool operator==(const JoggedRadius&, const JoggedRadius&) = default;
};

struct DimBreak {
    Vec3 at;
    double size = 0.0;
    bool auto_ = false; // "auto" in JSON
    friend bool operator==(const DimBreak&, const DimBreak&) = default;
};

struct Inspection {
    std::uint8_t shape = 0; // 0 round, 1 angular, 2 none
    std::string label;
    std::string rate;
    friend bool operator==(const Inspection&, const Inspection&) = default;
};

struct DimMarks {
    std::optional<double> oblique;
    std::optional<Vec3> jogLine;
    std::optional<JoggedRadius> jogged;
    std::vector<DimBreak> breaks;
    std::optional<Inspection> inspect;

    bool empty() const { return !oblique && !jogLine && !jogged && breaks.empty() && !inspect; }
    friend bool operator==(const DimMarks&, const DimMarks&) = default;
};

struct AssocSnap {
    struct Start {
        friend bool operator==(Start, Start) = default;
    };
    struct End {
        friend bool operator==(End, End) = default;
    };
    struct Mid {
        friend bool operator==(Mid, Mid) = default;
    };
    struct Center {
        friend bool operator==(Center, Center) = default;
    };
    struct OnCircle {
        double angle = 0.0;
        friend bool operator==(const OnCircle&, const OnCircle&) = default;
    };
    struct Intersection {
        Handle other;
        friend bool operator==(const Intersection&, const Intersection&) = default;
    };
    struct Vertex {
        std::uint64_t index = 0;
        friend bool operator==(const Vertex&, const Vertex&) = default;
    };

    std::variant<Start, End, Mid, Center, OnCircle, Intersection, Vertex> v;

    // The point (x, y) that this snap denotes on the entity of kind `target`;
    // `other` is the kind of the entity that an intersection snap names (null
    // when that entity is missing). None for a combination that gives no point.
    std::optional<Vec2> point_on(const EntityKind& target, const EntityKind* other = nullptr) const;

    // The onCircle snap for `point` on a circle about `center`: the direction
    // from the centre to the point, brought into [0, 2π).
    static AssocSnap on_circle(Vec2 center, Vec2 point);

    friend bool operator==(const AssocSnap&, const AssocSnap&) = default;
};

struct DimAssoc {
    std::string point; // "defpt", "p13" ... "p16", or "text"
    Handle handle;
    AssocSnap snap;
    friend bool operator==(const DimAssoc&, const DimAssoc&) = default;
};

struct Dimension {
    DimKind kind;
    Vec3 defpt;
    Vec3 textMid;
    Vec3 p13;
    Vec3 p14;
    Vec3 p15;
    Vec3 p16;
    std::string text;
    std::string style;
    double measurement = 0.0;
    double textRotation = 0.0;
    bool userTextPos = false;
    std::optional<std::string> block;
    // Where another program placed the block it drew (DXF group 12, in the
    // frame the definition points are held in): the block is drawn moved by
    // it. Absent for a block the system draws from the definition points,
    // which stands where they are; an edit that draws the block again drops it.
    std::optional<Vec3> blockOffset;
    // Style field name → value in the field's JSON form; an object.
    zendral_base::JsonBox overrides;
    // The overrides the file it was read from gives for settings no field of
    // a style holds (the text fill and its colour, the alternate tolerance
    // format, the cursor placement of text), as (variable code, value) pairs
    // of its override list, as read: saved again with the overrides and
    // cleared with them. They are no field of the JSON form.
    std::vector<RawTag> keptOverrides;
    std::vector<DimAssoc> assoc;
    DimMarks marks;

    // The definition point that an association names: "defpt", "p13" … "p16",
    // or "text" for textMid (names compared exactly); null for any other name.
    const Vec3* point(std::string_view name) const;
    Vec3* point(std::string_view name);

    // The names of the definition points that a new dimension of this kind
    // ties to geometry under them, in order; for radius and diameter
    // dimensions the two points that follow the circle ("defpt", "p15").
    std::vector<std::string_view> tied_points() const;

    // How far the block is moved where it is drawn, in the frame the
    // definition points are held in (a tilted plane's own): (0, 0) without
    // an offset.
    Vec2 block_shift() const { return blockOffset ? blockOffset->xy() : Vec2{}; }

    friend bool operator==(const Dimension&, const Dimension&) = default;
};

} // namespace zendral_model
