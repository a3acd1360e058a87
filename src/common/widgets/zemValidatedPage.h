#pragma once

// A page that loads, validates and saves settings. Slot order: destructor,
// LoadSettings, SaveSettings, Validate.
class zemValidatedPage
{
public:
    virtual ~zemValidatedPage() {}
    virtual void LoadSettings() = 0;
    virtual void SaveSettings() = 0;
    virtual bool Validate() = 0;
};
