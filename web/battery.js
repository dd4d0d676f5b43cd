// Whether the machine runs on its battery, where the page can tell (the Battery Status API, in Chromium):
// then the slideshow rests (no fade, no drift, no seconds in the clock). Where it cannot, never.

export class Power {
    // changed() is called when the machine goes on or off its battery.
    constructor(changed)
    {
        this.onBattery = false;
        this.ready = (async () => {
            try {
                const battery = await navigator.getBattery?.();
                if (!battery)
                    return;
                const follow = () => {
                    // A battery that is not charging is the one the machine runs on.
                    const onBattery = battery.charging === false;
                    if (onBattery !== this.onBattery) {
                        this.onBattery = onBattery;
                        changed();
                    }
                };
                battery.addEventListener('chargingchange', follow);
                follow();
            } catch {
                // Refused (a frame without the permission): as if on mains.
            }
        })();
    }
}
