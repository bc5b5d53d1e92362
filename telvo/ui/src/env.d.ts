/// <reference types="vite/client" />

declare const __TELVO_VERSION__: string;
