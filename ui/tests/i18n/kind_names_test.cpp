// The names of the kinds of object that Properties and Quick Select show
// are in the interface language in every catalog.
#include <gtest/gtest.h>

#include <string_view>

#include "zendral_model/entity.hpp"
#include "zendral_ui/i18n/i18n.hpp"

namespace zendral_ui::i18n {
namespace {

TEST(KindNames, ABlockReferenceIsNamedInEveryLanguage) {
    zendral_model::Insert insert;
    const zendral_model::EntityKind kind{zendral_model::Boxed<zendral_model::Insert>(insert)};
    const std::string_view name = kind.type_name();
    ASSERT_EQ(name, "Block Reference");
    for (const char* code : {"uk", "pt-BR", "de", "es", "cs", "ru", "fr", "zh", "it", "ko", "sv", "ar"})
        EXPECT_NE(tr(code, name), name) << code;
}

} // namespace
} // namespace zendral_ui::i18n
