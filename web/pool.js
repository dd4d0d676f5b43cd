// Engine workers and the queue in front of them. Each worker is its own engine instance and takes one
// request at a time; a request waits for the first free worker. clear(tag) drops the requests of that tag
// still waiting (the thumbnails of a gallery page no longer wanted, the pictures stepped past); the ones
// already running finish and are answered. A request's tag is its kind unless it is given one.

class EngineWorker {
    constructor(flavour)
    {
        const url = new URL('./engine-worker.js', import.meta.url);
        if (flavour)
            url.search = `engine=${flavour}`;
        this.worker = new Worker(url, { type: 'module' });
        this.pending = new Map();
        this.nextId = 1;
        this.ready = new Promise((resolve, reject) => {
            this.worker.onerror = (event) => reject(new Error(event.message || 'the engine worker failed to start'));
            this.worker.onmessage = ({ data }) => {
                if (data.ready)
                    return resolve(this);
                if (data.failed)
                    return reject(new Error(data.failed));
                const settle = this.pending.get(data.id);
                this.pending.delete(data.id);
                settle(data);
            };
        });
    }

    ask(request)
    {
        const id = this.nextId++;
        return new Promise((resolve) => {
            this.pending.set(id, resolve);
            this.worker.postMessage({ id, ...request });
        });
    }
}

export class EnginePool {
    // flavour: 'portable' for the engine without SIMD; by default the worker picks.
    constructor(size, flavour)
    {
        this.size = size;
        this.workers = Array.from({ length: size }, () => new EngineWorker(flavour));
        this.idle = [];
        this.queue = [];
        this.ready = Promise.all(this.workers.map((w) => w.ready)).then(() => {
            for (const w of this.workers)
                this.release(w);
        });
    }

    // Resolves with the worker's answer, or with null when the request was cleared before it ran.
    ask(request, { tag = request.kind } = {})
    {
        return new Promise((resolve) => {
            this.queue.push({ request, tag, resolve });
            this.dispatch();
        });
    }

    clear(tag)
    {
        const dropped = this.queue.filter((job) => job.tag === tag);
        this.queue = this.queue.filter((job) => job.tag !== tag);
        for (const job of dropped)
            job.resolve(null);
    }

    release(worker)
    {
        this.idle.push(worker);
        this.dispatch();
    }

    dispatch()
    {
        while (this.idle.length && this.queue.length) {
            const worker = this.idle.pop();
            const { request, resolve } = this.queue.shift();
            worker.ask(request).then((answer) => {
                resolve(answer);
                this.release(worker);
            });
        }
    }
}
