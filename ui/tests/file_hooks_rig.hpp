// The file hooks the interface tests share. The hooks are filled once for
// the life of the test program, so every test of the program must see the
// same ones: a drawing reads from the text `kWrittenBytes` (one line from
// (0,0) to (1,1); anything else is not a drawing) and every drawing is
// written as that text, whatever the release. The text starts as a DXF file
// does, so that readers that look at a file's start before reading it (the
// reference loader) take it for a drawing.
#pragma once

#include <string>
#include <string_view>

#include "zendral_base/result.hpp"
#include "zendral_engine/cmd/file/file_hooks.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"

namespace zendral_ui::test {

inline constexpr std::string_view kWrittenBytes = "0\nSECTION\n2\nENTITIES\n0\nLINE\n0\nENDSEC\n0\nEOF\n";

inline void install_file_hooks() {
    namespace fl = zendral_engine::cmd::file;
    fl::IO.set(fl::IoHooks{
        [](std::string_view bytes, std::string_view) -> fl::ReadResult {
            if (bytes != kWrittenBytes) return zendral_base::fail(std::string("not a drawing"));
            zendral_model::Drawing d = zendral_model::Drawing::bare();
            (void)d.add(zendral_model::Space::model(), {},
                        zendral_model::EntityKind{zendral_model::Line{{0, 0, 0}, {1, 1, 0}}});
            return d;
        },
        [](const zendral_model::Drawing&, std::string_view) -> fl::BytesResult {
            return std::string(kWrittenBytes);
        },
        {}});
    fl::WRITE_AS.set([](const zendral_model::Drawing&, std::string_view,
                        const fl::SaveAs&) -> fl::BytesResult { return std::string(kWrittenBytes); });
}

} // namespace zendral_ui::test
