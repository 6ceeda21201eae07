package tovrin.host;

import android.app.Activity;

/**
 * The bridge's device side on Android: the activity the game runs in. Built only by the
 * Android app (it needs the Android classes); the desktop builds the bridge without it.
 */
public final class ActivityPlatform implements Platform {
    private volatile Activity activity;

    public ActivityPlatform(Activity activity) { this.activity = activity; }

    /** A recreated activity (after a rotation, say) takes over the host calls. */
    public void setActivity(Activity activity) { this.activity = activity; }

    @Override
    public Object currentActivity() { return activity; }
}
