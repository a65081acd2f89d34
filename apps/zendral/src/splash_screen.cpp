#include "zendral_app/splash_screen.hpp"

#include "vt_art/painters.hpp"

namespace zendral {

vt_splash::SplashText splash_text() {
    return {"Vantor CAD", ZENDRAL_VERSION, "Alpha", "Computer-aided design", ""};
}

vt_splash::WithSplash wrap_in_splash(App& app) {
    vt_splash::WithSplash wrapper{shell_app(app), vt_splash::Splash::make(splash_text())};
    // The creator read the animation setting once; `cached` is whether
    // animations are allowed.
    const bool reduce_motion = app.animations.cached == std::optional<bool>(false);
    wrapper.with_art(vt_art::splash_painter(), reduce_motion);
    return wrapper;
}

} // namespace zendral
