package tovrin.host;

import java.lang.reflect.InvocationHandler;
import java.lang.reflect.Method;

/** Passes a proxy's calls to the game's handler with the same id; plain values travel as text. */
final class NativeHandler implements InvocationHandler {
    private final String interfaceName;
    private final long id;

    NativeHandler(String interfaceName, long id) {
        this.interfaceName = interfaceName;
        this.id = id;
    }

    @Override
    public Object invoke(Object proxy, Method method, Object[] args) throws Throwable {
        if (method.getDeclaringClass() == Object.class) {
            // The platform puts listeners in sets and logs them: answered here, not by the game.
            switch (method.getName()) {
            case "hashCode": return System.identityHashCode(proxy);
            case "equals": return proxy == args[0];
            default: return interfaceName + " proxy " + id;
            }
        }
        Object[] values = args == null ? new Object[0] : args.clone();
        for (int i = 0; i < values.length; ++i)
            if (Reflect.isPlain(values[i])) values[i] = String.valueOf(values[i]);
        return Reflect.asReturn(method.getReturnType(), invokeNative(id, method.getName(), values));
    }

    private static native Object invokeNative(long id, String method, Object[] args);
}
