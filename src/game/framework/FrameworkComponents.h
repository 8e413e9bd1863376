// RegisterFrameworkComponents: makes the framework's component types (Toast, LanguageLocalization)
// known to templates by name. Start-up calls it once; calling it again changes nothing. Not for page
// classes: each page registers itself where it is written.
#pragma once

void RegisterFrameworkComponents();

// Animator controllers named by templates ("Models/Fighter.controller.json") are content-package paths,
// loaded through ResourcesManager like every other model asset. Start-up calls it once.
void InstallFrameworkLoaders();
