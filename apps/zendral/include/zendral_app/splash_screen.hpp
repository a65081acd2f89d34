// The start-up splash around the executable's application object: the
// product's texts, the animated product mark, and reduced motion when the
// system asked for it at start.
//
//   return vt_splash::shell_app(zendral::wrap_in_splash(app));
#pragma once

#include "vt_splash/splash.hpp"
#include "zendral_app/app_shell.hpp"

namespace zendral {

// The splash's texts: product name, version, stage and tagline.
vt_splash::SplashText splash_text();

// The application's shell callbacks wrapped in the splash.
vt_splash::WithSplash wrap_in_splash(App& app);

} // namespace zendral
