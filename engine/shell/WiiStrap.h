// The health-and-safety strap screen.
#pragma once

// Shows the strap screen and returns when it has faded out. Least form: there is no picture to show yet,
// so it returns at once.
void DisplayWiiStrap();
