package tovrin.host;

import java.lang.reflect.Proxy;

/**
 * The Java end of the game's host bridge. The game's native code calls the static methods
 * below (never renamed: the native side looks them up by name and signature), and the host
 * application sends its asynchronous answers back through {@link #post}.
 */
public final class GameBridge {
    private static volatile Platform platform;

    private GameBridge() {}

    /** Connects the bridge to the device; call before the game's first frame. */
    public static void start(Platform p) { platform = p; }

    /**
     * Sends a message to the scene object named target (for example "RewardNode",
     * "RewardSuccess"). Any thread may call it: the game delivers it on its own thread
     * before its next frame. Without a running game the message is dropped.
     */
    public static void post(String target, String message) { nativePost(target, message); }

    private static native void nativePost(String target, String message);

    // --- called by the game's native code -------------------------------------------------

    static Object activity() {
        Platform p = platform;
        return p == null ? null : p.currentActivity();
    }

    /** A host method called by name on the activity; the text arguments become its parameter types. */
    static Object callHost(String method, String[] args) throws Throwable {
        Object target = activity();
        if (target == null) throw new IllegalStateException("no activity for " + method);
        return Reflect.call(target, method, args);
    }

    static void call(String method, String[] args) throws Throwable { callHost(method, args); }

    static boolean callBool(String method, boolean fallback) throws Throwable {
        Object r = callHost(method, new String[0]);
        return r instanceof Boolean ? (Boolean) r : fallback;
    }

    static int callInt(String method, int fallback) throws Throwable {
        Object r = callHost(method, new String[0]);
        return r instanceof Number ? ((Number) r).intValue() : fallback;
    }

    static String callString(String method, String fallback) throws Throwable {
        Object r = callHost(method, new String[0]);
        return r == null ? fallback : String.valueOf(r);
    }

    static Object newObject(String className, Object[] args) throws Throwable {
        return Reflect.construct(Reflect.findClass(className), args);
    }

    static Object newProxy(String interfaceName, long handler) throws ClassNotFoundException {
        Class<?> type = Reflect.findClass(interfaceName);
        ClassLoader loader = type.getClassLoader() != null ? type.getClassLoader() : GameBridge.class.getClassLoader();
        return Proxy.newProxyInstance(loader, new Class<?>[] {type}, new NativeHandler(interfaceName, handler));
    }

    /** A method of a platform object; plain values come back as text, objects as they are. */
    static Object callObject(Object target, String method, Object[] args) throws Throwable {
        if (target == null) throw new NullPointerException(method + " called on null");
        return Reflect.asResult(Reflect.call(target, method, args));
    }

    /** The message the game reports for a failed call: the cause's own, else its type. */
    static String describe(Throwable t) {
        Throwable cause = Reflect.unwrap(t);
        String message = cause.getMessage();
        return message != null ? message : cause.getClass().getName();
    }
}
