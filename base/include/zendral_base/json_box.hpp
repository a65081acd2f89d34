// A JSON value with plain value semantics that can sit inside widely included
// records (dimension overrides, stored payloads) without pulling the JSON
// library's full header into them. Code that reads or builds the value
// includes <nlohmann/json.hpp> and uses get().
#pragma once

#include <memory>
#include <nlohmann/json_fwd.hpp>

namespace zendral_base {

class JsonBox {
  public:
    JsonBox(); // null
    explicit JsonBox(nlohmann::json value);
    JsonBox(const JsonBox& other);
    JsonBox(JsonBox&& other) noexcept;
    JsonBox& operator=(const JsonBox& other);
    JsonBox& operator=(JsonBox&& other) noexcept;
    ~JsonBox();

    nlohmann::json& get();
    const nlohmann::json& get() const;

    // Null, or an empty object or array.
    bool empty() const;

    // Equality of the JSON values (numbers by value, objects by key and value).
    friend bool operator==(const JsonBox& a, const JsonBox& b);

  private:
    std::unique_ptr<nlohmann::json> v_;
};

} // namespace zendral_base
