package tovrin.host;

/**
 * What the bridge needs from the device. On Android it is backed by the game's activity
 * (see device/); the desktop tests give their own. Kept this small so that the bridge
 * itself builds with a plain JDK.
 */
public interface Platform {
    /** The activity the game runs in, which answers the host calls by name; null before one is up. */
    Object currentActivity();
}
