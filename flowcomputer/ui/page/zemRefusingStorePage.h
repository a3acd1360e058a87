#pragma once

// A page whose Store can refuse, when what it would store does not hold
// together (a calculation sheet whose program does not load). The setup
// window then keeps the user on the page: it neither leaves, saves, prints
// nor sends the setup.
class zemRefusingStorePage
{
public:
    virtual ~zemRefusingStorePage() = default;
    // True when the last Store left the setup as it was.
    virtual bool StoreRefused() const = 0;
};
