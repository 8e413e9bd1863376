// The board's component types for templates and scenes: Floor, ShowInfoPage, TransformFunction.
#pragma once

// Registers them with the component registry; calling it again changes nothing.
void RegisterBoardComponents();
