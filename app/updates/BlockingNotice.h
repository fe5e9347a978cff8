#pragma once

class QMessageBox;

// The modal notice that updates wait for the end of blocking.
namespace BlockingNotice {

inline constexpr char message[] = "Update after your writing session";
inline constexpr char informative[] =
    "Inkfence will keep blocking. Finish your goal or sprint, then choose Check for Updates again to install.";

// Brings Inkfence to the front and runs the notice until it is answered.
void show();

} // namespace BlockingNotice
