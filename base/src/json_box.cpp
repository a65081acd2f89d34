#include "zendral_base/json_box.hpp"

#include <nlohmann/json.hpp>

namespace zendral_base {

JsonBox::JsonBox() : v_(std::make_unique<nlohmann::json>()) {}
JsonBox::JsonBox(nlohmann::json value) : v_(std::make_unique<nlohmann::json>(std::move(value))) {}
JsonBox::JsonBox(const JsonBox& other) : v_(std::make_unique<nlohmann::json>(other.get())) {}
// A moved-from box is null again rather than empty-handed, so get() stays valid.
JsonBox::JsonBox(JsonBox&& other) noexcept : v_(std::move(other.v_)) {
    other.v_ = std::make_unique<nlohmann::json>();
}
JsonBox& JsonBox::operator=(const JsonBox& other) {
    if (this != &other) *v_ = other.get();
    return *this;
}
JsonBox& JsonBox::operator=(JsonBox&& other) noexcept {
    if (this != &other) std::swap(v_, other.v_);
    return *this;
}
JsonBox::~JsonBox() = default;

nlohmann::json& JsonBox::get() {
    return *v_;
}
const nlohmann::json& JsonBox::get() const {
    return *v_;
}

bool JsonBox::empty() const {
    return v_->is_null() || ((v_->is_object() || v_->is_array()) && v_->empty());
}

bool operator==(const JsonBox& a, const JsonBox& b) {
    return a.get() == b.get();
}

} // namespace zendral_base
