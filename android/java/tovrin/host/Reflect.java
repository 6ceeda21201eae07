package tovrin.host;

import java.lang.reflect.Constructor;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.lang.reflect.UndeclaredThrowableException;
import java.util.ArrayDeque;
import java.util.Deque;

/**
 * Finds and calls methods and constructors for arguments that come from the game as text,
 * platform objects or null. Text becomes the parameter's type (numbers, booleans, a single
 * character, or stays text); when several overloads fit, the one needing fewer conversions wins.
 */
final class Reflect {
    private Reflect() {}

    static Class<?> findClass(String name) throws ClassNotFoundException {
        // The bridge's own loader: on Android, a thread the game attached sees only the system's classes.
        return Class.forName(name, true, Reflect.class.getClassLoader());
    }

    static Object call(Object target, String name, Object[] args) throws Throwable {
        Method best = null;
        Object[] bestArgs = null;
        int bestScore = -1;
        for (Method m : target.getClass().getMethods()) {
            if (!m.getName().equals(name)) continue;
            Object[] converted = new Object[args.length];
            int score = convert(m.getParameterTypes(), args, converted);
            if (score > bestScore) {
                best = m;
                bestArgs = converted;
                bestScore = score;
            }
        }
        if (best == null)
            throw new NoSuchMethodException("no method " + name + " for " + args.length + " arguments on "
                                            + target.getClass().getName());
        try {
            return reachable(target.getClass(), best).invoke(target, bestArgs);
        } catch (InvocationTargetException e) {
            throw e.getCause();
        }
    }

    static Object construct(Class<?> type, Object[] args) throws Throwable {
        Constructor<?> best = null;
        Object[] bestArgs = null;
        int bestScore = -1;
        for (Constructor<?> c : type.getConstructors()) {
            Object[] converted = new Object[args.length];
            int score = convert(c.getParameterTypes(), args, converted);
            if (score > bestScore) {
                best = c;
                bestArgs = converted;
                bestScore = score;
            }
        }
        if (best == null)
            throw new NoSuchMethodException("no constructor for " + args.length + " arguments on " + type.getName());
        try {
            return best.newInstance(bestArgs);
        } catch (InvocationTargetException e) {
            throw e.getCause();
        }
    }

    /** Numbers, booleans, characters and text go to the game as text. */
    static boolean isPlain(Object v) {
        return v instanceof String || v instanceof Number || v instanceof Boolean || v instanceof Character;
    }

    static Object asResult(Object v) { return isPlain(v) ? String.valueOf(v) : v; }

    /** The game's answer to a proxy call, as the interface method's return type. */
    static Object asReturn(Class<?> type, Object v) {
        if (type == void.class) return null;
        if (v == null) return type.isPrimitive() ? fromText(type, type == boolean.class ? "false" : "0") : null;
        if (v instanceof String && !type.isInstance(v)) {
            Object parsed = fromText(type, (String) v);
            if (parsed != null) return parsed;
        }
        if (boxed(type).isInstance(v)) return v;
        throw new ClassCastException("the game answered " + v.getClass().getName() + " for " + type.getName());
    }

    static Throwable unwrap(Throwable t) {
        while ((t instanceof InvocationTargetException || t instanceof UndeclaredThrowableException)
               && t.getCause() != null)
            t = t.getCause();
        return t;
    }

    // --- matching ----------------------------------------------------------------------------

    // How well the arguments fit the parameters: -1 when they do not; 2 per argument taken as it is.
    private static int convert(Class<?>[] types, Object[] args, Object[] out) {
        if (types.length != args.length) return -1;
        int score = 0;
        for (int i = 0; i < args.length; ++i) {
            Object a = args[i];
            Class<?> t = types[i];
            if (a == null) {
                if (t.isPrimitive()) return -1;
                out[i] = null;
                score += 1;
            } else if (t.isInstance(a)) {
                out[i] = a;
                score += 2;
            } else if (a instanceof String && (out[i] = fromText(t, (String) a)) != null) {
                score += 1;
            } else {
                return -1;
            }
        }
        return score;
    }

    // Text as a primitive parameter (or its box); null when it does not read as one.
    private static Object fromText(Class<?> type, String s) {
        Class<?> t = boxed(type);
        try {
            if (t == Integer.class) return Integer.valueOf(s.trim());
            if (t == Long.class) return Long.valueOf(s.trim());
            if (t == Float.class) return Float.valueOf(s.trim());
            if (t == Double.class) return Double.valueOf(s.trim());
            if (t == Short.class) return Short.valueOf(s.trim());
            if (t == Byte.class) return Byte.valueOf(s.trim());
        } catch (NumberFormatException e) {
            return null;
        }
        if (t == Boolean.class) return s.equals("true") ? Boolean.TRUE : s.equals("false") ? Boolean.FALSE : null;
        if (t == Character.class) return s.length() == 1 ? Character.valueOf(s.charAt(0)) : null;
        return null;
    }

    private static Class<?> boxed(Class<?> t) {
        if (!t.isPrimitive()) return t;
        if (t == int.class) return Integer.class;
        if (t == long.class) return Long.class;
        if (t == float.class) return Float.class;
        if (t == double.class) return Double.class;
        if (t == boolean.class) return Boolean.class;
        if (t == short.class) return Short.class;
        if (t == byte.class) return Byte.class;
        if (t == char.class) return Character.class;
        return Void.class;
    }

    // The same method as declared by a public type: a platform object is often an instance of a
    // private class (a set's iterator), whose own Method objects cannot be invoked from here.
    private static Method reachable(Class<?> type, Method m) {
        if (Modifier.isPublic(m.getDeclaringClass().getModifiers())) return m;
        Deque<Class<?>> todo = new ArrayDeque<>();
        todo.add(type);
        while (!todo.isEmpty()) {
            Class<?> c = todo.poll();
            if (Modifier.isPublic(c.getModifiers())) {
                try {
                    return c.getMethod(m.getName(), m.getParameterTypes());
                } catch (NoSuchMethodException e) {
                    // not declared up there: keep looking
                }
            }
            if (c.getSuperclass() != null) todo.add(c.getSuperclass());
            for (Class<?> i : c.getInterfaces()) todo.add(i);
        }
        return m;
    }
}
