/** @type {import('tailwindcss').Config} */
export default {
  content: ['./index.html', './src/**/*.{ts,tsx}'],
  theme: {
    extend: {
      colors: {
        // The dialogs' light theme.
        foreground: 'hsl(202 24% 9%)',
        primary: 'hsl(212 100% 47%)',
        danger: 'hsl(339 90% 51%)',
        // The rows' glass panels and buttons.
        panel: 'rgba(0, 179, 126, 0.25)',
        action: 'rgba(0, 179, 126, 0.5)',
        mark: '#00cc90',
        warning: 'rgb(220, 38, 38)',
        'bar-track': 'rgba(255, 255, 255, 0.15)',
        'bar-fill': 'rgba(56, 189, 248, 0.6)',
      },
      backdropBlur: { px2: '2px' },
      keyframes: {
        sweep: { '0%': { left: '-40%' }, '100%': { left: '100%' } },
        pop: { '0%': { opacity: '0', transform: 'scale(0.95)' }, '100%': { opacity: '1', transform: 'scale(1)' } },
        fade: { '0%': { opacity: '0' }, '100%': { opacity: '1' } },
      },
      animation: {
        sweep: 'sweep 1.2s ease-in-out infinite',
        pop: 'pop 150ms ease-out',
        fade: 'fade 150ms ease-out',
      },
    },
  },
  plugins: [],
};
