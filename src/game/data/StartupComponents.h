// RegisterStartupComponents: makes the start-up's component types (GameConfig, StartScene, SDKManager and
// the debug console) known to templates by name. Start-up calls it once; calling it again changes
// nothing. Not for the board's or the pages' types.
#pragma once

void RegisterStartupComponents();
