// Only the home of the precompiled header the test programs share.
