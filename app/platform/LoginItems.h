#pragma once

// Whether Inkfence starts by itself when the user logs in. Setup turns it
// on; the settings window turns it off and on again.
class LoginItems {
public:
    virtual ~LoginItems() = default;

    virtual bool isEnabled() const = 0;
    // False when the desktop's setting could not be changed; it is then
    // left as it was.
    virtual bool setEnabled(bool on) = 0;
};
