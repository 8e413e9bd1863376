// RegisterFrameworkComponents: makes the framework's component types (Toast, LanguageLocalization)
// known to templates by name. Start-up calls it once; calling it again changes nothing. Not for page
// classes: each page registers itself where it is written.
#pragma once

void RegisterFrameworkComponents();
