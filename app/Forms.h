#pragma once

// Creates the program's forms in their fixed order, the main window first
// (its construction and layout included), and destroys them in the reverse
// order.
void CreateForms();
void DestroyForms();
